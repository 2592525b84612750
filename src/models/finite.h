#pragma once
// The one place where results are checked before they are shown.

#include <cmath>
#include <initializer_list>

namespace kelovard {

/// True when every value is a number and not an infinity: only such results are
/// shown; a request with any other shows its "no valid result" line instead.
inline bool allFinite(std::initializer_list<float> values) {
  for (float value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace kelovard
