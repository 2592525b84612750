#pragma once
// Width synthesis on the field solver: a closed-form seed, then a secant in the logarithms of
// width and impedance (Z0 goes nearly as a power of W, so the secant is close to straight there).

#include <functional>
#include <string>

#include "solver/field_solver.h"

namespace kelovard::solver {

/// A width to start from for a microstrip (Wheeler's synthesis as Hammerstad quotes it).
double microstripSeedWidth(double targetZ0, double height, double epsilonR);
/// A width to start from for a symmetric stripline of plane spacing b (the wide-strip form
/// Z0·sqrt(εr) = 30π·b/(W + 0.441·b), kept above b/20).
double striplineSeedWidth(double targetZ0, double spacing, double epsilonR);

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
