#include "models/attenuation/dielectric_loss.h"

#include <cmath>

namespace kelovard {

// 27.3 tan(delta) q / lambda0 dB/cm with lambda0 = 30 / f cm; the stripline field is
// wholly in the board, so q = sqrt(er).
float striplineDielectricLossDb(float epsilonR, float lossTangent, float frequencyGHz,
                                float surfaceUnitCm) {
  const double er = epsilonR;
  const double tanDelta = lossTangent;
  const double f = frequencyGHz;
  const double unit = surfaceUnitCm;
  return static_cast<float>(std::sqrt(er) * tanDelta * 27.3f / 30 * f * unit);
}

// Microstrip filling factor q = er (eeff - 1) / ((er - 1) sqrt(eeff)): only part of the
// field runs in the board.
float microstripDielectricLossDb(float epsilonEff, float epsilonR, float lossTangent,
                                 float frequencyGHz, float surfaceUnitCm) {
  const double eeff = epsilonEff;
  const double er = epsilonR;
  const double tanDelta = lossTangent;
  const double f = frequencyGHz;
  const double unit = surfaceUnitCm;
  return static_cast<float>((eeff - 1) * er * tanDelta * f * unit * 27.3f / 30 / (er - 1) /
                            std::sqrt(eeff));
}

}  // namespace kelovard
