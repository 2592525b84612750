#include "models/attenuation/stripline_loss.h"

#include <cmath>

namespace kelovard {

StriplineLossForm striplineLossForm(float widthCm, float groundSpacingCm, float copperThicknessCm) {
  const double w = widthCm;
  const double b = groundSpacingCm;
  const double t = copperThicknessCm;
  // Wide strip: W at least 0.35 (b - t), that is 0.7 times the substrate height.
  if (w / (b - t) - 0.35f >= 0) {
    return StriplineLossForm::wide;
  }
  // Narrow strip: copper thin against the spacing, and against the width.
  if (t / b <= 0.25f && t / w <= 0.11f) {
    return StriplineLossForm::narrow;
  }
  return StriplineLossForm::none;
}

std::optional<float> striplineConductorLossDb(float widthCm, float groundSpacingCm,
                                              float copperThicknessCm, float epsilonR,
                                              float impedanceOhm, float frequencyGHz,
                                              float surfaceUnitCm, float pi) {
  switch (striplineLossForm(widthCm, groundSpacingCm, copperThicknessCm)) {
    case StriplineLossForm::wide:
      return striplineWideLoss(widthCm, groundSpacingCm, copperThicknessCm, epsilonR, impedanceOhm,
                               frequencyGHz, surfaceUnitCm, pi)
          .alphaDb;
    case StriplineLossForm::narrow:
      return striplineNarrowLoss(widthCm, groundSpacingCm, copperThicknessCm, impedanceOhm,
                                 frequencyGHz, surfaceUnitCm, pi)
          .alphaDb;
    case StriplineLossForm::none: break;
  }
  return std::nullopt;
}

StriplineWideLoss striplineWideLoss(float widthCm, float groundSpacingCm, float copperThicknessCm,
                                    float epsilonR, float impedanceOhm, float frequencyGHz,
                                    float surfaceUnitCm, float pi) {
  const double w = widthCm;
  const double b = groundSpacingCm;
  const double t = copperThicknessCm;
  const double p = pi;
  StriplineWideLoss loss{};
  // Copper thickness over ground spacing, t / b.
  loss.r = static_cast<float>(t / b);
  const double r = loss.r;
  // Ground spacing over the spacing less the strip thickness, b / (b - t).
  loss.k = static_cast<float>(1 / (1 - r));
  const double k = loss.k;
  // Fringing logarithm of the finite strip thickness.
  loss.l = std::log((k + 1) / (k - 1));
  // Incremental-inductance bracket: K + 2 (W / b) K^2 + (1 + r) K^2 L / pi.
  loss.y = ((1 + r) / p * loss.l * k + 2 * w / b * k) * k + k;
  // Wheeler's rule in dB/cm (f in GHz, lengths in cm), then per surface unit.
  const double f = frequencyGHz;
  const double er = epsilonR;
  const double z = impedanceOhm;
  const double unit = surfaceUnitCm;
  loss.alphaDb = static_cast<float>(loss.y * (std::sqrt(f) * er * z * 2.02e-6f / b) * unit);
  return loss;
}

StriplineNarrowLoss striplineNarrowLoss(float widthCm, float groundSpacingCm,
                                        float copperThicknessCm, float impedanceOhm,
                                        float frequencyGHz, float surfaceUnitCm, float pi) {
  const double w = widthCm;
  const double b = groundSpacingCm;
  const double t = copperThicknessCm;
  const double p = pi;
  StriplineNarrowLoss loss{};
  // Width over copper thickness, W / t.
  loss.r = static_cast<float>(w / t);
  const double r = loss.r;
  // ln(4 pi W / t).
  loss.l = std::log(w / t * p * 4);
  // Diameter (cm) of the round wire equivalent to the strip (Wheeler's
  // equivalent-diameter form): (W / 2) (1 + (t / (pi W))(1 + L) + 0.51 pi (t / W)^2).
  loss.d0 = static_cast<float>((1 + (1 + loss.l) / (p * r) + 0.51f * p / (r * r)) * w / 2);
  const double d0 = loss.d0;
  // Thickness term of the same form: 0.5 + 0.669 t / W - 0.255 (t / W)^2 + L / (2 pi).
  loss.q = 0.5 + 0.669f / r - 0.255f / (r * r) + loss.l / (2 * p);
  // Narrow-strip rule in dB/cm, then per surface unit.
  const double f = frequencyGHz;
  const double z = impedanceOhm;
  const double unit = surfaceUnitCm;
  loss.alphaDb =
      static_cast<float>((1 + loss.q * b / d0) * (std::sqrt(f) * 0.0114f / z / b) * unit);
  return loss;
}

}  // namespace kelovard
