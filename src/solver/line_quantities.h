#pragma once
// Line quantities from the capacitance matrices of a field solution, through the line library's
// derived-quantity helpers (lines/derived.h). For a quasi-TEM line the inductance follows from
// the vacuum capacitance, L = 1/(c0²·C_vacuum), so
//   Z0 = 1/(c0·sqrt(C·C_vacuum)),  εeff = C/C_vacuum.
// A pair has two quasi-TEM modes: the voltage vectors v of the telegrapher's equations,
// L·C·v = (εeff/c0²)·v with L = μ0ε0·inv(C_vacuum), i.e. C·v = εeff·C_vacuum·v. A symmetric pair's
// modes are even (both strips at +1 V) and odd (+1 V, -1 V), with per-strip capacitances
// C11 + C12 and C11 - C12. An asymmetric pair's modes are named as for coupled lines of unequal
// strips: the c-mode (voltages more in phase) and the π-mode (voltages more in antiphase); see
// CoupledLine.

#include "solver/field_solver.h"

namespace kelovard::solver {

/// One signal conductor.
struct SingleLine {
  double z0 = 0;          ///< ohm
  double epsilonEff = 0;  ///< effective relative permittivity
};

/// One quasi-TEM mode of a pair.
struct PairMode {
  /// The mode's voltages on the first and the second signal, scaled so that the larger in
  /// magnitude is ±1 and v1 ≥ 0 (so V2/V1 is the mode's voltage ratio).
  double v1 = 0;
  double v2 = 0;
  double epsilonEff = 0;  ///< effective relative permittivity, C·v = εeff·C_vacuum·v
  /// ohm, V/I on each conductor in this mode, I = c0/sqrt(εeff)·C·v; 0 where the conductor
  /// carries no current in the mode (and so where it has no voltage: a strip far from the other).
  double z1 = 0;
  double z2 = 0;
};

/// Two signal conductors. Zdiff = 2·Zodd, Zcomm = Zeven/2 for every pair.
///
/// A symmetric pair (C11 = C22 and C11_vacuum = C22_vacuum): even and odd modes, exactly as the
/// per-strip capacitances give them; cMode is the even mode, piMode the odd one.
///
/// Any other pair (unequal strips, an offset pair): cMode is the mode whose voltages are the more
/// in phase (the larger angle atan2(v2, v1) with v1 ≥ 0), piMode the other; for lines of similar
/// strips the c-mode has V2/V1 > 0 and the π-mode V2/V1 < 0. Then
///   zDiff = Zπ1 + Zπ2 (both strips' π-mode impedances in series, driven differentially),
///   zComm = Zc1·Zc2/(Zc1 + Zc2) (their c-mode impedances in parallel),
///   zOdd = zDiff/2, zEven = 2·zComm, epsilonOdd = εeff of the π-mode, epsilonEven = of the c-mode,
/// which is the even/odd description where the pair is symmetric. In a homogeneous dielectric the
/// two εeff are equal and every voltage vector is a mode; the modes are then taken as the
/// eigenvectors of C_vacuum (the even and odd modes of a symmetric pair).
struct CoupledLine {
  double zOdd = 0;
  double zEven = 0;
  double zDiff = 0;
  double zComm = 0;
  double epsilonOdd = 0;
  double epsilonEven = 0;
  bool symmetric = false;  ///< the modes are even and odd
  PairMode cMode;          ///< even mode of a symmetric pair
  PairMode piMode;         ///< odd mode of a symmetric pair
};

/// Z0 and εeff of the first signal conductor alone (the others at 0 V); zeros for a solution
/// without values.
SingleLine singleLine(const FieldSolution& solution);

/// The modal quantities of the first two signals (the others at 0 V); zeros for a solution
/// without values.
CoupledLine coupledLine(const FieldSolution& solution);

}  // namespace kelovard::solver
