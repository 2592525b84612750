#pragma once
// Line quantities from the capacitance matrices of a field solution, through the line library's
// derived-quantity helpers (lines/derived.h). For a quasi-TEM line the inductance follows from
// the vacuum capacitance, L = 1/(c0²·C_vacuum), so
//   Z0 = 1/(c0·sqrt(C·C_vacuum)),  εeff = C/C_vacuum.
// A pair's modes are those of a symmetric pair: even (both strips at +1 V) and odd (+1 V, -1 V),
// with per-strip capacitances C11 + C12 and C11 - C12.

#include "solver/field_solver.h"

namespace kelovard::solver {

/// One signal conductor.
struct SingleLine {
  double z0 = 0;          ///< ohm
  double epsilonEff = 0;  ///< effective relative permittivity
};

/// Two signal conductors, as a symmetric pair. Zdiff = 2·Zodd, Zcomm = Zeven/2.
struct CoupledLine {
  double zOdd = 0;
  double zEven = 0;
  double zDiff = 0;
  double zComm = 0;
  double epsilonOdd = 0;
  double epsilonEven = 0;
};

/// Z0 and εeff of the first signal conductor alone (the others at 0 V); zeros for a solution
/// without values.
SingleLine singleLine(const FieldSolution& solution);

/// The modal quantities of the first two signals. For a pair that is not symmetric the modes
/// use the mean of C11 and C22: then they are a description, not the exact modes.
CoupledLine coupledLine(const FieldSolution& solution);

}  // namespace kelovard::solver
