#pragma once
// Complete elliptic integral of the first kind K(k), modulus k (not the parameter m = k²), by the
// arithmetic-geometric mean. Exact to rounding for every k in [0, 1) provided the complementary
// modulus k' = sqrt(1 - k²) is passed accurately: near k = 1 give k' from its own closed form,
// never as sqrt(1 - k²) of a rounded k.

namespace kelovard::lines {

/// Arithmetic-geometric mean of a, b ≥ 0; AGM(a, 0) = 0.
double arithmeticGeometricMean(double a, double b);

/// K(k) from k and its complement k' (k itself is not needed: K(k) = π / (2·AGM(1, k'))).
double ellipticK(double kPrime);

/// K(k)/K(k') = AGM(1, k)/AGM(1, k'); the ratio of every conformal map in the library.
double ellipticRatio(double k, double kPrime);

/// K(k)/K(k') from ln k and ln k', for the maps of very wide strips whose k or k' is below the
/// range of a double: there K of the vanishing modulus is π/2 and the other ln(4/modulus).
double ellipticRatioOfLogs(double logK, double logKPrime);

/// The modulus and its complement whose K(k')/K(k) is `ratio` > 0: the inverse of the conformal
/// maps, by Jacobi's theta functions of the nome.
struct Modulus {
  double k = 0.0;
  double kPrime = 0.0;
};
Modulus modulusForRatio(double ratio);

/// k' = sqrt((1 - k)(1 + k)), as accurate as k allows (1 - k is exact for k ≥ 1/2).
double complementaryModulus(double k);

}  // namespace kelovard::lines
