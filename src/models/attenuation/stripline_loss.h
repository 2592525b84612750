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

}  // namespace kelovard
