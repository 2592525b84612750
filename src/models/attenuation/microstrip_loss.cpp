#include "models/attenuation/microstrip_loss.h"

#include <cmath>
#include <limits>

namespace kelovard {

CopperSurface copperSurfaceOf(bool electroplated, float frequencyGHz, float pi) {
  const double f = frequencyGHz;
  const double p = pi;
  CopperSurface copper{};
  // RMS surface roughness in cm: electroplated copper is far rougher than rolled foil.
  copper.roughnessCm = electroplated ? 2.41e-4f : 1.78e-5f;
  const double roughness = copper.roughnessCm;
  // Roughness over the skin depth of copper of 1.78 microohm cm (f in GHz).
  copper.x = static_cast<float>(std::sqrt(f / 1.78f) * p * roughness * 2000);
  // The fitted quadratic below has its top at x = 0.368 / (2 * 0.055), about 8.69 GHz
  // for electroplated copper, and falls through 0 near 59 GHz beyond it: a rougher
  // surface never lowers the loss, so past its top the factor keeps its largest value.
  const float xTop =
      static_cast<float>(static_cast<double>(0.368f) / (2 * static_cast<double>(0.055f)));
  if (copper.x > xTop) copper.x = xTop;
  const double x = copper.x;
  // Quadratic roughness factor 0.9875 + 0.368 x - 0.055 x^2.
  copper.roughnessFactor = static_cast<float>(-(x * x * 0.055f) + x * 0.368f + 0.9875f);
  const double k = copper.roughnessFactor;
  // Surface resistance in ohm: smooth-copper 2 pi sqrt(1.78e-6 f) times K.
  copper.surfaceResistanceOhm = static_cast<float>(std::sqrt(f * 1.78e-6f) * p * k * 2);
  return copper;
}

MicrostripLossForm microstripLossForm(float widthRatio, float pi) {
  const double u = widthRatio;
  const double p = pi;
  // Wide strip above u = 2.
  if (u - 2 > 0) {
    return MicrostripLossForm::wide;
  }
  // Middle strip above the narrow-strip limit, up to u = 2 inclusive.
  if (u - 0.5 / p > 0) {
    return MicrostripLossForm::middle;
  }
  // Narrow strip up to the limit inclusive.
  return MicrostripLossForm::narrow;
}

MicrostripLoss microstripLoss(bool electroplated, float widthRatio, float effWidthRatio,
                              float widthCm, float substrateHeightCm, float copperThicknessCm,
                              float impedanceOhm, float frequencyGHz, float surfaceUnitCm,
                              float pi) {
  const double ue = effWidthRatio;
  const double w = widthCm;
  const double h = substrateHeightCm;
  const double t = copperThicknessCm;
  const double z = impedanceOhm;
  const double unit = surfaceUnitCm;
  const double p = pi;
  constexpr double notTaken = std::numeric_limits<double>::quiet_NaN();

  MicrostripLoss loss{};
  loss.logWidth = notTaken;
  loss.c = notTaken;
  loss.d = notTaken;
  loss.copper = copperSurfaceOf(electroplated, frequencyGHz, pi);
  const double rs = loss.copper.surfaceResistanceOhm;
  // Common factor of the narrow and middle strips, 1.38 = 8.68 / (2 pi).
  loss.a = static_cast<float>((1 - (ue / 4) * (ue / 4)) * rs * 1.38f / h / z);
  const double a = loss.a;
  // Strip-thickness term: 1 + (1 / ue)(1 + (ln(2h / t) - t / h) / pi).
  loss.b = static_cast<float>(((std::log(h * 2 / t) - t / h) / p + 1) / ue + 1);
  const double b = loss.b;

  loss.form = microstripLossForm(widthRatio, pi);
  double alphaDbPerCm = 0;
  switch (loss.form) {
    case MicrostripLossForm::narrow:
      // u <= 1 / (2 pi): 1 + (1 / ue)(1 + (ln(4 pi W / t) + t / W) / pi), with the physical W.
      loss.logWidth = std::log(p * w * 4 / t);
      alphaDbPerCm = (((t / w + loss.logWidth) / p + 1) / ue + 1) * a;
      break;
    case MicrostripLossForm::middle:
      // 1 / (2 pi) < u <= 2.
      alphaDbPerCm = a * b;
      break;
    case MicrostripLossForm::wide:
      // u > 2: c = ue / 2 + 0.94, D = ue + (2 / pi)(ln(2 pi) + c).
      loss.c = ue / 2 + 0.94f;
      loss.d = std::log(std::exp(loss.c) * p * 2) * 2 / p + ue;
      alphaDbPerCm = ((1 / p) / loss.c + 1) * ue * rs * b * 8.68f / h / z / (loss.d * loss.d);
      break;
  }
  loss.alphaDb = static_cast<float>(alphaDbPerCm * unit);
  return loss;
}

float microstripConductorLossDb(bool electroplated, float widthRatio, float effWidthRatio,
                                float widthCm, float substrateHeightCm, float copperThicknessCm,
                                float impedanceOhm, float frequencyGHz, float surfaceUnitCm,
                                float pi) {
  return microstripLoss(electroplated, widthRatio, effWidthRatio, widthCm, substrateHeightCm,
                        copperThicknessCm, impedanceOhm, frequencyGHz, surfaceUnitCm, pi)
      .alphaDb;
}

}  // namespace kelovard
