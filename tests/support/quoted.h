#pragma once
// Checks a computed value against a worked value quoted to a number of decimals.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kelovard::testing {

/// Passes when `actual` agrees with the quoted decimal `expected` to within one unit
/// of its last quoted place. Worked values are single-precision results quoted to
/// about seven significant digits, and a quote may be off by one in its last digit
/// (0.63750547 quoted as 0.637506); any wrong step, constant or rounding point of
/// a formula moves a result by far more than that.
inline ::testing::AssertionResult matchesQuoted(double actual, std::string_view expected) {
  double value = 0.0;
  const auto parsed = std::from_chars(expected.data(), expected.data() + expected.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != expected.data() + expected.size()) {
    return ::testing::AssertionFailure() << "bad quoted value " << expected;
  }
  const std::string_view mantissa = expected.substr(0, expected.find_first_of("eE"));
  const auto point = mantissa.find('.');
  int decimals =
      point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  if (mantissa.size() < expected.size()) {
    int exponent = 0;
    std::from_chars(expected.data() + mantissa.size() + 1 + (expected[mantissa.size() + 1] == '+'),
                    expected.data() + expected.size(), exponent);
    decimals -= exponent;
  }
  const double tolerance = std::pow(10.0, -decimals) * (1.0 + 1e-9);
  if (std::fabs(actual - value) <= tolerance) return ::testing::AssertionSuccess();
  char shown[40];
  std::snprintf(shown, sizeof shown, "%.10g", actual);
  return ::testing::AssertionFailure()
         << "computed " << shown << " is more than one unit of its last place from " << expected;
}

/// matchesQuoted for a table cell that may be empty (nullptr: not quoted, not checked).
inline void expectQuoted(const char* name, double actual, const char* quoted) {
  if (quoted != nullptr) {
    EXPECT_TRUE(matchesQuoted(actual, quoted)) << name;
  }
}

}  // namespace kelovard::testing
