#include "lines/elliptic.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace kelovard::lines {

// AGM: a ← (a + b)/2, b ← sqrt(a·b) until |a - b| ≤ 4ε·a. The loose 4ε matters: a and b can
// settle one ulp apart for ever. Quadratic convergence: 13 steps even for b/a = 1e-300.
double arithmeticGeometricMean(double a, double b) {
  if (a == 0.0 || b == 0.0) return 0.0;
  constexpr double kTolerance = 4.0 * std::numeric_limits<double>::epsilon();
  for (int step = 0; step < 64 && std::abs(a - b) > kTolerance * a; ++step) {
    const double mean = 0.5 * (a + b);
    b = std::sqrt(a * b);
    a = mean;
  }
  return 0.5 * (a + b);
}

// K(k) = π / (2·AGM(1, k')) (Abramowitz-Stegun 17.6); infinite at k' = 0.
double ellipticK(double kPrime) {
  const double mean = arithmeticGeometricMean(1.0, kPrime);
  if (mean == 0.0) return std::numeric_limits<double>::infinity();
  return 0.5 * std::numbers::pi / mean;
}

double ellipticRatio(double k, double kPrime) {
  const double denominator = arithmeticGeometricMean(1.0, kPrime);
  if (denominator == 0.0) return std::numeric_limits<double>::infinity();
  return arithmeticGeometricMean(1.0, k) / denominator;
}

double ellipticRatioOfLogs(double logK, double logKPrime) {
  // Below k' = 1e-150, K(k) = ln(4/k') + (k'²/4)(ln(4/k') - 1) + ... is ln(4/k') to rounding.
  constexpr double kLogTiny = -345.0;
  const double halfPi = 0.5 * std::numbers::pi;
  if (logKPrime < kLogTiny) return (2.0 * std::numbers::ln2 - logKPrime) / halfPi;
  if (logK < kLogTiny) return halfPi / (2.0 * std::numbers::ln2 - logK);
  return ellipticRatio(std::exp(logK), std::exp(logKPrime));
}

Modulus modulusForRatio(double ratio) {
  // With the nome q = exp(-π·K'/K): k = θ2²/θ3², k' = θ4²/θ3² (Abramowitz-Stegun 16.38.5-7 and
  // 17.3.17). For K'/K < 1 the roles of k and k' swap and q = exp(-π·K/K'), so that q ≤ e^-π
  // and five terms of each series reach rounding level.
  const bool swap = ratio < 1.0;
  const double q = std::exp(-std::numbers::pi * (swap ? 1.0 / ratio : ratio));
  double theta2 = 0.0, theta3 = 1.0, theta4 = 1.0;
  double sign = -1.0;
  for (int n = 1; n <= 5; ++n) {
    const double qn2 = std::pow(q, n * n);
    theta2 += std::pow(q, n * (n - 1));
    theta3 += 2.0 * qn2;
    theta4 += 2.0 * sign * qn2;
    sign = -sign;
  }
  theta2 *= 2.0 * std::pow(q, 0.25);
  const double k = theta2 * theta2 / (theta3 * theta3);
  const double kPrime = theta4 * theta4 / (theta3 * theta3);
  return swap ? Modulus{kPrime, k} : Modulus{k, kPrime};
}

double complementaryModulus(double k) {
  return std::sqrt((1.0 - k) * (1.0 + k));
}

}  // namespace kelovard::lines
