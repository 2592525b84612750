#pragma once
// Physical constants of the line models, SI units.

#include <numbers>

namespace kelovard::lines {

/// Speed of light in vacuum, m/s.
inline constexpr double kSpeedOfLight = 299792458.0;
/// Permeability of vacuum as the published fits use it, 4π·1e-7 H/m (the 2019 SI value differs
/// by 5.5e-10 relative).
inline constexpr double kMu0 = 4.0 * std::numbers::pi * 1e-7;
/// Permittivity of vacuum, 1/(μ0 c0²), F/m.
inline constexpr double kEpsilon0 = 1.0 / (kMu0 * kSpeedOfLight * kSpeedOfLight);
/// Wave impedance of free space, μ0 c0 = 376.730 313 ohm.
inline constexpr double kEta0 = kMu0 * kSpeedOfLight;

}  // namespace kelovard::lines
