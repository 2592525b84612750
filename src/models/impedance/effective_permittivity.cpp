#include "models/impedance/effective_permittivity.h"

#include <cmath>

namespace kelovard {

MicrostripEffective microstripEffective(float widthRatio, float substrateHeightCm,
                                        float copperThicknessCm, float epsilonR, float pi) {
  const double u = widthRatio;
  const double h = substrateHeightCm;
  const double t = copperThicknessCm;
  const double er = epsilonR;

  // Filling term: the share of the field in the board, less a thickness term.
  const float v =
      static_cast<float>(0.5 / std::sqrt(12.0 / u + 1.0) - (t * 0.109f / h) / std::sqrt(u));
  float epsilonEff = 0.0f;
  if (u > 1.0) {
    epsilonEff = static_cast<float>((er - 1.0) * v + (er + 1.0) / 2.0);
  } else {
    // Narrow strips carry an extra (1 - u)^2 term.
    epsilonEff =
        static_cast<float>(((1.0 - u) * (1.0 - u) * 0.02f + v) * (er - 1.0) + (er + 1.0) / 2.0);
  }

  // The copper thickness widens the strip by (t / pi)(L + 1) * 1.25 / h in u; the
  // logarithm takes the strip's own width up to u = 1 / (2 pi).
  const double widthLog = u > 0.5 / pi ? std::log(h * 2.0 / t) : std::log(pi * u * h * 4.0 / t);
  const float effWidthRatio = static_cast<float>((widthLog + 1.0) * t * 1.25f / pi / h + u);
  return {v, epsilonEff, widthLog, effWidthRatio};
}

}  // namespace kelovard
