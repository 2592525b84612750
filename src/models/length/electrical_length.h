#pragma once
// Line length and phase angle, with the extension of an open line end.

namespace kelovard {

/// The length an open end adds to a line, and the end capacitance it stands for.
struct OpenEnd {
  float extensionCm;
  float capacitancePf;
};

/// Open end of a symmetric stripline of ground spacing b and width W.
OpenEnd striplineOpenEndOf(float groundSpacingCm, float widthCm, float epsilonR, float frequencyGHz,
                           float impedanceOhm, float pi);

/// Stripline open end with its stored fringe length x = b ln 2 / pi (cm) and the
/// electrical length theta of x (radians).
struct StriplineOpenEnd {
  float x;
  double theta;
  OpenEnd end;
};

/// The stripline open end together with its intermediates.
StriplineOpenEnd striplineOpenEndTerms(float groundSpacingCm, float widthCm, float epsilonR,
                                       float frequencyGHz, float impedanceOhm, float pi);

/// Open end of a microstrip of board height h and plain width ratio u.
OpenEnd microstripOpenEndOf(float substrateHeightCm, float widthRatio, float epsilonEff,
                            float impedanceOhm);

/// Line length in surface units for a phase angle, less the end extension.
float lengthForPhase(float phaseDeg, float frequencyGHz, float permittivity, float extensionCm,
                     float surfaceUnitCm);

/// Phase angle in degrees of a line length in cm, lengthened by the end extension.
float phaseForLength(float lengthCm, float extensionCm, float permittivity, float frequencyGHz);

}  // namespace kelovard
