#pragma once
// Rows of model=modern: the double-precision line library (lines/) for every
// line kind, analysis and synthesis, in the row's units.

#include "batch/row_reader.h"
#include "batch/rows.h"
#include "lines/synthesis.h"
#include "solver/cross_section.h"

namespace kelovard {

/// A cross-section as a row gives it, in metres (and Hz): the board height is
/// the dielectric under a microstrip or coplanar line, and each of the two
/// boards around the strips of a stripline (whose plane spacing is then 2h + t).
struct Section {
  double width = 0.0;
  double gap = 0.0;  ///< pair: edge to edge; coplanar: the slot to each ground
  double height = 0.0;
  double thickness = 0.0;
  double epsilonR = 1.0;
  double frequency = 0.0;  ///< 0: static (the models without dispersion ignore it)
  // The field model's geometry beyond the closed forms'.
  double topInset = 0.0;       ///< etch: how much narrower the top of a trace is, per side
  double maskThickness = 0.0;  ///< solder mask over the copper and the board; 0: none
  double maskEpsilonR = 1.0;
  double heightAbove = 0.0;    ///< stripline: trace top to the upper plane
  double epsilonRAbove = 1.0;  ///< stripline: the layer above the trace
};

/// What a line kind's cross-section needs and what it gives.
enum class Shape {
  single,    ///< one strip: z0 from a width, a width for z0
  coplanar,  ///< one strip with the slot given: z0 from a width, a width for z0
  pair,      ///< two strips: the modes from a width and gap; a width, a gap or both for targets
};

/// A line kind of the library: its analysis and synthesis, on a Section. A single
/// line or coplanar kind fills the first two, a pair the last four.
struct ModernKind {
  Shape shape;
  lines::LineResult (*analyse)(const Section&);
  lines::Solution (*width)(double z0, const Section&);
  lines::PairResult (*analysePair)(const Section&);
  lines::Solution (*pairWidth)(double zDiff, const Section&);  ///< the gap given
  lines::Solution (*pairGap)(double zDiff, const Section&);    ///< the width given
  lines::PairSolution (*pairModes)(double zEven, double zOdd, const Section&);
  /// The cross-section the field solver solves (every line kind has one).
  solver::CrossSection (*fieldSection)(const Section&);
  bool stripline;  ///< between two planes: height_above and er_above, no solder mask
};

/// What a row of the double-precision models computes with.
enum class PreciseModel {
  modern,  ///< the closed forms of the line library
  field,   ///< the 2-D field solver, seeded by the closed forms
};

/// Reads, computes and writes a model=modern or model=field row of `kind`. With
/// `drawing`, a field row also draws its cross-section and field there (SVG).
void computeModern(const ModernKind& kind, PreciseModel model, Cells& cells, Digits digits,
                   RowReader& reader, std::string* drawing = nullptr);

}  // namespace kelovard
