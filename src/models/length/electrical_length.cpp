#include "models/length/electrical_length.h"

#include <cmath>

namespace kelovard {

StriplineOpenEnd striplineOpenEndTerms(float groundSpacingCm, float widthCm, float epsilonR,
                                       float frequencyGHz, float impedanceOhm, float pi) {
  const double b = groundSpacingCm;
  const double w = widthCm;
  const double er = epsilonR;
  const double f = frequencyGHz;
  const double z = impedanceOhm;
  const double p = pi;
  const double ln2 = std::log(2.0);
  StriplineOpenEnd open{};
  // Fringe length beyond the strip end, b ln 2 / pi, in cm.
  open.x = static_cast<float>(b * ln2 / p);
  const double x = open.x;
  // Weight of the strip width in the end fringe, (x + 2W) / (4x + 2W).
  const double ratio = (x + 2 * w) / (4 * x + 2 * w);
  // Electrical length of x in radians: (2 pi f sqrt(er) / 30) x.
  open.theta = f * b * std::sqrt(er) * ln2 / 15;
  // End extension in cm: arctan(R tan theta) over the phase constant; the principal
  // value of the arc tangent makes it negative once theta passes pi / 2.
  open.end.extensionCm =
      static_cast<float>(std::atan(ratio * std::tan(open.theta)) * 30 / 2 / p / f / std::sqrt(er));
  const double dl = open.end.extensionCm;
  // End capacitance in pF of a line length dL: dL sqrt(er) 33 / ZL.
  open.end.capacitancePf = static_cast<float>(dl * std::sqrt(er) * 33 / z);
  return open;
}

OpenEnd striplineOpenEndOf(float groundSpacingCm, float widthCm, float epsilonR, float frequencyGHz,
                           float impedanceOhm, float pi) {
  return striplineOpenEndTerms(groundSpacingCm, widthCm, epsilonR, frequencyGHz, impedanceOhm, pi)
      .end;
}

OpenEnd microstripOpenEndOf(float substrateHeightCm, float widthRatio, float epsilonEff,
                            float impedanceOhm) {
  const double h = substrateHeightCm;
  const double u = widthRatio;
  const double eeff = epsilonEff;
  const double z = impedanceOhm;
  OpenEnd open{};
  // Hammerstad-Bekkadal end extension in cm, from the plain width ratio.
  open.extensionCm =
      static_cast<float>((eeff + 0.3f) * h * 0.412f / (eeff - 0.258f) * (u + 0.264f) / (u + 0.8f));
  const double dl = open.extensionCm;
  // End capacitance in pF.
  open.capacitancePf = static_cast<float>(std::sqrt(eeff) * dl * 33 / z);
  return open;
}

float lengthForPhase(float phaseDeg, float frequencyGHz, float permittivity, float extensionCm,
                     float surfaceUnitCm) {
  const double phase = phaseDeg;
  const double f = frequencyGHz;
  const double eps = permittivity;
  const double dl = extensionCm;
  const double unit = surfaceUnitCm;
  // 12 degrees per cm at 1 GHz in free space (360 / 30); the open end's extension
  // is part of the electrical length, so the strip is shorter by dL.
  return static_cast<float>(((phase / 12 / f) / std::sqrt(eps) - dl) / unit);
}

float phaseForLength(float lengthCm, float extensionCm, float permittivity, float frequencyGHz) {
  const double length = lengthCm;
  const double dl = extensionCm;
  const double eps = permittivity;
  const double f = frequencyGHz;
  // Phase in degrees of the strip and its end extension.
  return static_cast<float>((length + dl) * std::sqrt(eps) * f * 12);
}

}  // namespace kelovard
