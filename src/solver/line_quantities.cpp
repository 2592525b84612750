#include "solver/line_quantities.h"

#include <cmath>

namespace kelovard::solver {
namespace {

constexpr double kSpeedOfLight = 299'792'458.0;  // m/s

/// Z0 of a mode from its capacitance per unit length with the dielectrics and in vacuum.
double impedance(double c, double cVacuum) { return 1.0 / (kSpeedOfLight * std::sqrt(c * cVacuum)); }

}  // namespace

SingleLine singleLine(const FieldSolution& s) {
  SingleLine line;
  if (s.capacitance.size < 1) return line;
  const double c = s.capacitance(0, 0), c0 = s.capacitanceVacuum(0, 0);
  line.z0 = impedance(c, c0);
  line.epsilonEff = c / c0;
  return line;
}

CoupledLine coupledLine(const FieldSolution& s) {
  CoupledLine line;
  if (s.capacitance.size < 2) return line;
  const double self = (s.capacitance(0, 0) + s.capacitance(1, 1)) / 2, mutual = s.capacitance(0, 1);
  const double self0 = (s.capacitanceVacuum(0, 0) + s.capacitanceVacuum(1, 1)) / 2;
  const double mutual0 = s.capacitanceVacuum(0, 1);
  // Maxwell matrix: the mutual entry is negative, so the even mode has the smaller capacitance.
  const double even = self + mutual, odd = self - mutual, even0 = self0 + mutual0, odd0 = self0 - mutual0;
  line.zEven = impedance(even, even0);
  line.zOdd = impedance(odd, odd0);
  line.zDiff = 2 * line.zOdd;
  line.zComm = line.zEven / 2;
  line.epsilonEven = even / even0;
  line.epsilonOdd = odd / odd0;
  return line;
}

}  // namespace kelovard::solver
