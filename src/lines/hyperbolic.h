#pragma once
// Logarithms of sinh and cosh that neither overflow for large arguments nor lose digits for
// small ones: the conformal maps of wide strips over thin boards take sinh(πW/4h) with πW/4h in
// the hundreds. Internal to the library.

#include <cmath>
#include <numbers>

namespace kelovard::lines::detail {

/// ln sinh x for x > 0.
inline double logSinh(double x) {
  if (x < 20.0) return std::log(std::sinh(x));
  return x - std::numbers::ln2 + std::log1p(-std::exp(-2.0 * x));
}

/// ln cosh x for x ≥ 0.
inline double logCosh(double x) {
  if (x < 20.0) return std::log(std::cosh(x));
  return x - std::numbers::ln2 + std::log1p(std::exp(-2.0 * x));
}

}  // namespace kelovard::lines::detail
