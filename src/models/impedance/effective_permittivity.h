#pragma once
// Effective permittivity and thickness-corrected width ratio of a microstrip.

namespace kelovard {

/// What the microstrip geometry gives the later formulas.
struct MicrostripEffective {
  float fillingTerm;    ///< V, as stored
  float epsilonEff;     ///< effective relative permittivity
  double widthLog;      ///< L, the logarithmic width term
  float effWidthRatio;  ///< width ratio widened for the copper thickness
};

/// From the plain width ratio u = W / h and the board.
MicrostripEffective microstripEffective(float widthRatio, float substrateHeightCm,
                                        float copperThicknessCm, float epsilonR, float pi);

}  // namespace kelovard
