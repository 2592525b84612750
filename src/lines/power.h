#pragma once
// Whole powers for the fitted formulas, whose exponents 3, 4, 6, 7, 8, 10, 12 and 20 would
// otherwise each cost a std::pow. Internal to the library.

namespace kelovard::lines::detail {

/// x^N for a whole N ≥ 1, by squaring.
template <int N>
constexpr double power(double x) {
  static_assert(N >= 1);
  if constexpr (N == 1) {
    return x;
  } else if constexpr (N % 2 == 0) {
    const double half = power<N / 2>(x);
    return half * half;
  } else {
    return x * power<N - 1>(x);
  }
}

}  // namespace kelovard::lines::detail
