#pragma once
// The check every result of a request passes before it is given.

#include <cmath>
#include <initializer_list>

namespace kelovard {

/// True when every value is a number and not an infinity: only such results are
/// given; a request with any other has no result.
inline bool allFinite(std::initializer_list<float> values) {
  for (float value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace kelovard
