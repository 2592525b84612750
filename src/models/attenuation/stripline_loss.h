#pragma once
// Conductor loss of a symmetric stripline (incremental-inductance rule).

#include <optional>

namespace kelovard {

/// Which conductor-loss formula suits a stripline cross-section.
enum class StriplineLossForm { wide, narrow, none };

/// Wide strip when W / (b - t) >= 0.35; else narrow when t / b <= 0.25 and
/// t / W <= 0.11; else none.
StriplineLossForm striplineLossForm(float widthCm, float groundSpacingCm, float copperThicknessCm);

/// Conductor attenuation in dB per surface unit, or nullopt when the cross-section
/// suits neither formula.
std::optional<float> striplineConductorLossDb(float widthCm, float groundSpacingCm,
                                              float copperThicknessCm, float epsilonR,
                                              float impedanceOhm, float frequencyGHz,
                                              float surfaceUnitCm, float pi);

/// Wide-strip (Wheeler) loss: stored ratio r = t / b and factor K = 1 / (1 - r), the
/// logarithm L and bracket Y, and the attenuation in dB per surface unit.
struct StriplineWideLoss {
  float r;
  float k;
  double l;
  double y;
  float alphaDb;
};

/// The wide-strip formula, whatever the cross-section.
StriplineWideLoss striplineWideLoss(float widthCm, float groundSpacingCm, float copperThicknessCm,
                                    float epsilonR, float impedanceOhm, float frequencyGHz,
                                    float surfaceUnitCm, float pi);

/// Narrow-strip loss: stored ratio r = W / t, the logarithm L = ln(4 pi W / t), the
/// stored equivalent round-wire diameter d0 (cm), the term Q, and the attenuation in
/// dB per surface unit.
struct StriplineNarrowLoss {
  float r;
  double l;
  float d0;
  double q;
  float alphaDb;
};

/// The narrow-strip formula, whatever the cross-section.
StriplineNarrowLoss striplineNarrowLoss(float widthCm, float groundSpacingCm,
                                        float copperThicknessCm, float impedanceOhm,
                                        float frequencyGHz, float surfaceUnitCm, float pi);

}  // namespace kelovard
