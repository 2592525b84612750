#pragma once
// Microstrip: strip of width W and thickness t on a board of height h and
// relative permittivity er over one ground plane, air above (Hammerstad-Wheeler
// closed forms).

namespace kelovard {

/// Result of the microstrip synthesis.
struct MicrostripWidth {
  float a;           ///< A, as stored
  bool wideForm;     ///< the wide-strip form (A <= 1.52) was taken
  float b;           ///< B of the wide-strip form, as stored (0 for the narrow form)
  float widthRatio;  ///< u = W / h
  float widthCm;     ///< W
};

/// Width for the characteristic impedance `impedanceOhm`; the copper thickness
/// does not enter.
MicrostripWidth microstripWidthFor(float impedanceOhm, float epsilonR, float substrateHeightCm,
                                   float pi);

/// Characteristic impedance from the plain width ratio (which picks the regime),
/// the effective permittivity and the thickness-corrected width ratio.
float microstripImpedanceOf(float widthRatio, float epsilonEff, float effWidthRatio, float pi);

}  // namespace kelovard
