#include "solver/line_quantities.h"

#include "lines/derived.h"

namespace kelovard::solver {

SingleLine singleLine(const FieldSolution& s) {
  SingleLine line;
  if (s.capacitance.size < 1) return line;
  const lines::LineResult r = lines::fromCapacitance(s.capacitance(0, 0), s.capacitanceVacuum(0, 0));
  line.z0 = r.z0;
  line.epsilonEff = r.epsilonEff;
  return line;
}

CoupledLine coupledLine(const FieldSolution& s) {
  CoupledLine line;
  if (s.capacitance.size < 2) return line;
  const double self = (s.capacitance(0, 0) + s.capacitance(1, 1)) / 2, mutual = s.capacitance(0, 1);
  const double self0 = (s.capacitanceVacuum(0, 0) + s.capacitanceVacuum(1, 1)) / 2;
  const double mutual0 = s.capacitanceVacuum(0, 1);
  // Per strip: even mode C11 + C12, odd mode C11 - C12 (the mutual entry is negative).
  const lines::PairResult r =
      lines::pairFromCapacitance(self + mutual, self0 + mutual0, self - mutual, self0 - mutual0);
  line.zEven = r.zEven;
  line.zOdd = r.zOdd;
  line.zDiff = lines::differentialImpedance(r);
  line.zComm = lines::commonImpedance(r);
  line.epsilonEven = r.epsilonEffEven;
  line.epsilonOdd = r.epsilonEffOdd;
  return line;
}

}  // namespace kelovard::solver
