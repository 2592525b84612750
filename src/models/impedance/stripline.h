#pragma once
// Symmetric stripline: strip of width W and thickness t midway between ground
// planes b apart, the board of relative permittivity er filling the section.

namespace kelovard {

/// Thickness correction dW in cm: the zero-thickness strip that stands in for
/// the real one is dW wider. Depends on t and b alone. Full precision.
double striplineThicknessCorrection(float copperThicknessCm, float groundSpacingCm, float pi);

/// Result of the stripline synthesis.
struct StriplineWidth {
  float zeroThicknessWidthCm;  ///< W', width of the equivalent zero-thickness strip
  float widthCm;               ///< W = W' - dW
};

/// Width of a stripline with the characteristic impedance `impedanceOhm`.
StriplineWidth striplineWidthFor(float impedanceOhm, float epsilonR, float groundSpacingCm,
                                 float copperThicknessCm, float pi);

/// Result of the stripline analysis.
struct StriplineImpedance {
  float thicknessCorrectionCm;  ///< dW, as stored for the analysis
  float spacingRatio;           ///< x = (b - t) / (W + dW)
  float impedanceOhm;           ///< ZL
};

/// Characteristic impedance of a stripline of width `widthCm`.
StriplineImpedance striplineImpedanceOf(float widthCm, float epsilonR, float groundSpacingCm,
                                        float copperThicknessCm, float pi);

}  // namespace kelovard
