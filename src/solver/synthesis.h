#pragma once
// Width synthesis on the field solver: a closed-form seed from the line library, then a secant
// in the logarithms of width and impedance (Z0 goes nearly as a power of W, so the secant is
// close to straight there).

#include <functional>
#include <string>

#include "solver/field_solver.h"

namespace kelovard::solver {

// Seeds: the line library's closed-form synthesis of the same line (0 when it finds none).
double microstripSeedWidth(double targetZ0, double height, double thickness, double epsilonR);
double striplineSeedWidth(double targetZ0, double spacing, double thickness, double epsilonR);
double coupledMicrostripSeedWidth(double targetZDiff, double gap, double height, double thickness,
                                  double epsilonR);
double coupledStriplineSeedWidth(double targetZDiff, double gap, double spacing, double thickness,
                                 double epsilonR);

struct SynthesisOptions {
  double impedanceTolerance = 0.01;  ///< ohm
  int maxSolves = 8;
  SolverOptions solver;
};

struct SynthesisResult {
  bool converged = false;
  double width = 0;      ///< m
  double impedance = 0;  ///< ohm, as solved at `width`
  int solves = 0;
  std::string message;   ///< why it did not converge
};

/// The width at which `impedance(solve(section(width)))` is `target`, from `seedWidth`.
SynthesisResult synthesizeWidth(const std::function<CrossSection(double)>& section,
                                const std::function<double(const FieldSolution&)>& impedance,
                                double target, double seedWidth, const SynthesisOptions& options = {});

}  // namespace kelovard::solver
