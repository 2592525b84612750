#pragma once
// The pi and unit factors the program holds, and the unit changes the set-up makes.

namespace kelovard::testing {

/// The program's pi: one step below the nearest single-precision pi (bits 40490FDA).
inline constexpr float kPi = 3.1415925f;
/// Centimetres per mil, as held in single precision.
inline constexpr float kMil = 0.00254f;

/// A length in mil as the program stores it in cm.
inline float milToCm(float mil) {
  return static_cast<float>(static_cast<double>(mil) * kMil);
}
/// A length in cm as the program stores it in mil.
inline float cmToMil(float cm) {
  return static_cast<float>(static_cast<double>(cm) / kMil);
}

}  // namespace kelovard::testing
