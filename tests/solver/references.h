#pragma once
// Exact and published references, written here independently of the solver: the complete
// elliptic integral by the arithmetic-geometric mean, Cohn's conformal maps of the stripline and
// the coupled stripline, Wen's coplanar waveguide and Hammerstad-Jensen's air microstrip.

#include <cmath>
#include <numbers>

namespace kelovard::solver::test {

inline constexpr double kEta0 = 4e-7 * std::numbers::pi * 299'792'458.0;  // ohm

/// K(k) from the complementary modulus k' = sqrt(1 - k²): π / (2·AGM(1, k')).
inline double ellipticK(double complement) {
  double a = 1, b = complement;
  while (std::abs(a - b) > 1e-15 * a) {
    const double mean = (a + b) / 2;
    b = std::sqrt(a * b);
    a = mean;
  }
  return std::numbers::pi / (2 * a);
}

/// K(k)/K(k') with k and k' given separately (k' accurate near k = 1).
inline double ellipticRatio(double k, double complement) { return ellipticK(complement) / ellipticK(k); }

/// Zero-thickness strip W midway between planes b apart (Cohn 1954).
inline double cohnStripline(double w, double b, double er) {
  const double x = std::numbers::pi * w / (2 * b);
  return kEta0 / (4 * std::sqrt(er)) * ellipticRatio(1 / std::cosh(x), std::tanh(x));
}

struct Modes {
  double even;
  double odd;
};

/// Zero-thickness edge-coupled strips W, gap S, midway between planes b apart (Cohn 1955).
inline Modes cohnCoupledStripline(double w, double s, double b, double er) {
  const double a = std::numbers::pi * w / (2 * b), c = std::numbers::pi * (w + s) / (2 * b);
  const double ke = std::tanh(a) * std::tanh(c), ko = std::tanh(a) / std::tanh(c);
  // 1 - k without cancellation, then k' = sqrt((1 - k)(1 + k)).
  const double oneMinusKe = std::cosh(c - a) / (std::cosh(a) * std::cosh(c));
  const double oneMinusKo = std::sinh(c - a) / (std::cosh(a) * std::sinh(c));
  const double keC = std::sqrt(oneMinusKe * (1 + ke)), koC = std::sqrt(oneMinusKo * (1 + ko));
  const double scale = kEta0 / (4 * std::sqrt(er));
  return {scale * ellipticRatio(keC, ke), scale * ellipticRatio(koC, ko)};
}

/// Coplanar waveguide of zero thickness on an infinitely thick substrate (Wen 1969):
/// εeff = (εr + 1)/2, Z0 = η0/(4·sqrt(εeff))·K(k0')/K(k0), k0 = W/(W + 2S).
inline double wenCoplanarZ0(double w, double s, double er) {
  const double k = w / (w + 2 * s);
  return kEta0 / (4 * std::sqrt((er + 1) / 2)) * ellipticRatio(std::sqrt(1 - k * k), k);
}

/// Hammerstad-Jensen's impedance of a zero-thickness microstrip in air, u = W/h (0.03 %).
inline double hammerstadJensenZ01(double u) {
  const double f = 6 + (2 * std::numbers::pi - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
  return kEta0 / (2 * std::numbers::pi) * std::log(f / u + std::sqrt(1 + 4 / (u * u)));
}

}  // namespace kelovard::solver::test
