#pragma once
// Conductor loss of a microstrip with copper surface roughness.

namespace kelovard {

/// Conductor attenuation in dB per surface unit. `electroplated` selects the
/// roughness of electroplated copper, otherwise rolled copper. The regime (narrow,
/// middle, wide) follows the plain width ratio; the formulas take the corrected one.
float microstripConductorLossDb(bool electroplated, float widthRatio, float effWidthRatio,
                                float widthCm, float substrateHeightCm, float copperThicknessCm,
                                float impedanceOhm, float frequencyGHz, float surfaceUnitCm,
                                float pi);

/// Copper surface at one frequency: roughness (cm), roughness over skin depth x (held
/// at the top of the roughness fit, 0.368 / 0.11, beyond it), roughness factor K and
/// surface resistance Rs (ohm), each stored.
struct CopperSurface {
  float roughnessCm;
  float x;
  float roughnessFactor;
  float surfaceResistanceOhm;
};

/// Roughness, roughness factor and surface resistance of rolled or electroplated copper.
CopperSurface copperSurfaceOf(bool electroplated, float frequencyGHz, float pi);

/// Pucel-Masse-Hartwig regime of a plain width ratio u: narrow for u <= 1 / (2 pi),
/// middle up to u = 2 inclusive, wide above.
enum class MicrostripLossForm { narrow, middle, wide };

/// The regime of the plain width ratio u.
MicrostripLossForm microstripLossForm(float widthRatio, float pi);

/// Every term of one microstrip conductor-loss evaluation. The terms of a regime
/// not taken are NaN: logWidth = ln(4 pi W / t) of the narrow strip, c and D of the wide.
struct MicrostripLoss {
  CopperSurface copper;
  MicrostripLossForm form;
  float a;
  float b;
  double logWidth;
  double c;
  double d;
  float alphaDb;
};

/// The conductor-loss evaluation with its terms; same inputs as microstripConductorLossDb.
MicrostripLoss microstripLoss(bool electroplated, float widthRatio, float effWidthRatio,
                              float widthCm, float substrateHeightCm, float copperThicknessCm,
                              float impedanceOhm, float frequencyGHz, float surfaceUnitCm,
                              float pi);

}  // namespace kelovard
