#pragma once
// Fixed-width number fields of the result lines.

#include <string>

namespace kelovard {

/// The value rounded to `decimals` places (half away from zero, decided on its
/// 16-significant-digit decimal expansion), right-aligned in exactly `width`
/// characters with no zero before the point; `width` asterisks when it does not fit.
std::string fixedField(double value, int width, int decimals);

/// The value as d.ddE+xx with `decimals` digits after the point (rounded half away
/// from zero on its 16-significant-digit expansion), right-aligned in exactly
/// `width` characters; `width` asterisks when it does not fit.
std::string scientificField(double value, int width, int decimals);

}  // namespace kelovard
