#pragma once
// Synthesis: the dimension that gives a target impedance, for every line of the library. Each
// search is bracketed (the width or gap between 1e-3 and 1e2 times the board height or plane
// spacing) and converges to 1e-9 relative in the target; a target the model cannot reach in
// that range comes back as "no solution between low and high", never as a guess.

#include "lines/coplanar.h"
#include "lines/coupled_microstrip.h"
#include "lines/coupled_stripline.h"
#include "lines/microstrip.h"
#include "lines/stripline.h"

namespace kelovard::lines {

/// A range of a dimension, m.
struct Range {
  double low = 0.0;
  double high = 0.0;
};

/// One dimension solved for.
struct Solution {
  bool found = false;
  double value = 0.0;  ///< the width or gap found, m (0 when not found)
  Range searched;      ///< the range searched: when not found, no solution lies in it
  int analyses = 0;    ///< analyses of the line the search took
  Status status;       ///< validity of the line found; noResult (and why) when not found
};

/// Width and gap of a pair solved together.
struct PairSolution {
  bool found = false;
  double width = 0.0;
  double gap = 0.0;
  Range widths;  ///< searched widths
  Range gaps;    ///< searched gaps
  int analyses = 0;
  Status status;
};

// Single lines: the width for Z0 (ohm); the width field of `board` is not read.
Solution microstripWidth(double z0, const Microstrip& board, double frequency = 0.0,
                         MicrostripOptions options = {});
Solution striplineWidth(double z0, const Stripline& board);
/// Centre-strip width with the slot of `board` fixed.
Solution coplanarWidth(double z0, const Coplanar& board, CoplanarOptions options = {});
Solution groundedCoplanarWidth(double z0, const Coplanar& board, CoplanarOptions options = {});

// Pairs. Zdiff = 2·Zodd falls with the width and rises with the gap towards twice the single
// strip's Z0.

/// Width for Zdiff with the gap of `board` fixed.
Solution coupledMicrostripWidth(double zDiff, const CoupledMicrostrip& board,
                                double frequency = 0.0, CoupledMicrostripOptions options = {});
/// Gap for Zdiff with the width of `board` fixed.
Solution coupledMicrostripGap(double zDiff, const CoupledMicrostrip& board, double frequency = 0.0,
                              CoupledMicrostripOptions options = {});
/// Width and gap for (Zeven, Zodd), Zodd < Zeven.
PairSolution coupledMicrostripModes(double zEven, double zOdd, const CoupledMicrostrip& board,
                                    double frequency = 0.0, CoupledMicrostripOptions options = {});

Solution coupledStriplineWidth(double zDiff, const CoupledStripline& board,
                               CoupledStriplineOptions options = {});
Solution coupledStriplineGap(double zDiff, const CoupledStripline& board,
                             CoupledStriplineOptions options = {});
PairSolution coupledStriplineModes(double zEven, double zOdd, const CoupledStripline& board,
                                   CoupledStriplineOptions options = {});

}  // namespace kelovard::lines
