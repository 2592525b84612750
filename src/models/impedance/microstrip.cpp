#include "models/impedance/microstrip.h"

#include <cmath>

namespace kelovard {

MicrostripWidth microstripWidthFor(float impedanceOhm, float epsilonR, float substrateHeightCm,
                                   float pi) {
  const double er = epsilonR;
  const double zl = impedanceOhm;
  const double a =
      (er - 1.0) * (0.23f + 0.11f / er) / (er + 1.0) + std::sqrt((er + 1.0) / 2.0) * zl / 60.0;
  const float aStored = static_cast<float>(a);

  MicrostripWidth result{aStored, false, 0.0f, 0.0f, 0.0f};
  double u = 0.0;
  if (a - 1.52f > 0.0) {
    // Narrower strips (u below about 1.935).
    u = 8.0 * std::exp(static_cast<double>(aStored)) /
        (std::exp(2.0 * static_cast<double>(aStored)) - 2.0);
  } else {
    // Wider strips.
    result.wideForm = true;
    const double b = 60.0 * pi * pi / zl / std::sqrt(er);
    const float bStored = static_cast<float>(b);
    result.b = bStored;
    const double bs = bStored;
    u = (((er - 1.0) * ((std::log(b - 1.0) - 0.61f / er) + 0.39f) / 2.0 / er -
          std::log(2.0 * bs - 1.0)) +
         bs - 1.0) *
        2.0 / pi;
  }
  result.widthRatio = static_cast<float>(u);
  result.widthCm = static_cast<float>(u * substrateHeightCm);
  return result;
}

float microstripImpedanceOf(float widthRatio, float epsilonEff, float effWidthRatio, float pi) {
  const double ue = effWidthRatio;
  const double rootEff = std::sqrt(static_cast<double>(epsilonEff));
  if (widthRatio - 1.0 > 0.0) {
    // Wide strip, u > 1.
    return static_cast<float>((120.0 * pi / rootEff) /
                              ((0.667f * std::log(ue + 1.444f) + ue) + 1.393f));
  }
  // Narrow strip, u <= 1.
  return static_cast<float>(60.0 * std::log(8.0 / ue + ue / 4.0) / rootEff);
}

}  // namespace kelovard
