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

}  // namespace kelovard
