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

double complementaryModulus(double k) {
  return std::sqrt((1.0 - k) * (1.0 + k));
}

}  // namespace kelovard::lines
