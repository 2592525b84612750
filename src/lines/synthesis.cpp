#include "lines/synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "lines/derived.h"
#include "lines/root_finding.h"

namespace kelovard::lines {

namespace {

// Targets are met to this relative tolerance (half the 1e-9 promised, so a re-analysis of the
// result meets 1e-9 whatever the rounding of the dimension).
constexpr double kTolerance = 0.5e-9;
// The pair iteration starts from a single line solved only roughly.
constexpr double kStartTolerance = 1e-2;
// Every search runs over dimensions from 1e-3 to 1e2 times the board's height or spacing.
constexpr double kLowest = 1e-3;
constexpr double kHighest = 1e2;
// Largest Newton step in ln W and ln S: a factor of e. (Tighter clamps cost analyses: with
// e^0.5 the worst of 1000 random pairs took 35.)
constexpr double kMaxLogStep = 1.0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The range searched on a board of height or spacing `scale`; empty on an impossible board.
Range rangeFor(double scale) {
  if (!positiveFinite(scale) || !positiveFinite(kHighest * scale)) return {};
  return {kLowest * scale, kHighest * scale};
}

bool usable(Range range) {
  return positiveFinite(range.low) && positiveFinite(range.high);
}

constexpr std::string_view kNoBoard = "the board's height or spacing must be a positive number";

/// One analysis as the searches see it: the quantity solved for and the line's status.
struct Evaluation {
  double quantity = 0.0;
  Status status;
};

/// Statuses of the points tried, to report the one of the point found without analysing again.
class History {
 public:
  void add(double x, Status status) {
    if (size_ < entries_.size()) entries_[size_++] = {x, status};
  }
  Status at(double x) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (entries_[i].first == x) return entries_[i].second;
    }
    return {};
  }

 private:
  std::array<std::pair<double, Status>, 160> entries_{};
  std::size_t size_ = 0;
};

Solution notFound(Range searched, int analyses, std::string_view why) {
  Solution s;
  s.searched = searched;
  s.analyses = analyses;
  s.status = {Validity::noResult, why};
  return s;
}

/// The dimension in `range` at which analyse(dimension).quantity = target, by Brent's method in
/// the logarithm of the dimension.
template <class Analyse>
Solution solveDimension(Analyse&& analyse, double target, Range range,
                        double tolerance = kTolerance) {
  if (!usable(range)) return notFound({}, 0, kNoBoard);
  if (!positiveFinite(target)) return notFound(range, 0, "the target impedance must be positive");
  int analyses = 0;
  bool sawNoResult = false;
  History history;
  auto residual = [&](double x) {
    ++analyses;
    const Evaluation e = analyse(std::exp(x));
    history.add(x, e.status);
    if (e.status.validity != Validity::noResult) return e.quantity - target;
    sawNoResult = true;
    return kNaN;
  };
  double xLow = std::log(range.low), xHigh = std::log(range.high);
  double fLow = residual(xLow), fHigh = residual(xHigh);
  // Where the model gives nothing at an end (a thickness correction that closes a slot), move
  // that end in by quarters of the range.
  for (int i = 0; i < 12 && !std::isfinite(fHigh); ++i)
    fHigh = residual(xHigh -= 0.25 * (xHigh - xLow));
  for (int i = 0; i < 12 && !std::isfinite(fLow); ++i)
    fLow = residual(xLow += 0.25 * (xHigh - xLow));
  const Range searched{std::exp(xLow), std::exp(xHigh)};
  if (!std::isfinite(fLow) || !std::isfinite(fHigh)) {
    return notFound(searched, analyses, "the model gives no result across the range searched");
  }
  sawNoResult = false;  // the ends are settled; what counts now is the inside
  const detail::Root root =
      detail::brentRoot(residual, xLow, xHigh, fLow, fHigh, tolerance * target);
  if (!root.found) {
    std::string_view why = "the model jumps across the target in the range searched";
    if ((fLow > 0.0) == (fHigh > 0.0))
      why = "no solution in the range searched";
    else if (sawNoResult)
      why = "the model gives no result inside the range searched";
    return notFound(searched, analyses, why);
  }
  Solution s;
  s.found = true;
  s.value = std::exp(root.x);
  s.searched = searched;
  s.analyses = analyses;
  s.status = history.at(root.x);
  return s;
}

/// The quantity the one-dimensional searches solve for: Z0 of a line, Zdiff of a pair.
double searchedQuantity(const LineResult& r) {
  return r.z0;
}
double searchedQuantity(const PairResult& r) {
  return differentialImpedance(r);
}

/// solveDimension over one member (the width or the gap) of a copy of `board`.
template <class Line, class Analyse>
Solution solveMember(double target, const Line& board, double Line::*member, Range range,
                     Analyse&& analyse, double tolerance = kTolerance) {
  return solveDimension(
      [&](double value) {
        Line line = board;
        line.*member = value;
        const auto r = analyse(line);
        return Evaluation{searchedQuantity(r), r.status};
      },
      target, range, tolerance);
}

/// Width and gap at which the pair's modes meet (zEven, zOdd): Newton-Broyden in (ln W, ln S)
/// from `start`. Quasi-static modes always have Zodd < Zeven; the dispersive fits of loosely
/// coupled microstrip may cross.
template <class Analyse>
PairSolution solveModes(Analyse&& analyse, double zEven, double zOdd, Range widths, Range gaps,
                        formulas::PairGeometry start, int startAnalyses, bool quasiStatic) {
  PairSolution s;
  s.widths = widths;
  s.gaps = gaps;
  s.analyses = startAnalyses;
  if (!usable(widths) || !usable(gaps)) {
    s = PairSolution{};
    s.status = {Validity::noResult, kNoBoard};
    return s;
  }
  if (!positiveFinite(zEven) || !positiveFinite(zOdd)) {
    s.status = {Validity::noResult, "the target impedances must be positive"};
    return s;
  }
  if (quasiStatic && zOdd >= zEven) {
    s.status = {Validity::noResult, "no pair has Zodd at or above Zeven"};
    return s;
  }
  auto residual = [&](const detail::Vector2& x) -> detail::Vector2 {
    const PairResult p = analyse(std::exp(x[0]), std::exp(x[1]));
    if (p.status.validity == Validity::noResult) return {kNaN, kNaN};
    return {std::log(p.zEven / zEven), std::log(p.zOdd / zOdd)};
  };
  auto converged = [](const detail::Vector2& r) {
    return std::abs(std::expm1(r[0])) <= kTolerance && std::abs(std::expm1(r[1])) <= kTolerance;
  };
  const detail::Vector2 low{std::log(widths.low), std::log(gaps.low)};
  const detail::Vector2 high{std::log(widths.high), std::log(gaps.high)};
  const detail::Vector2 x0{std::clamp(std::log(start.width), low[0], high[0]),
                           std::clamp(std::log(start.gap), low[1], high[1])};
  const detail::Root2 root = detail::newtonBroyden(residual, converged, x0, low, high, kMaxLogStep);
  s.analyses += root.evaluations;
  if (!root.found) {
    s.status = {Validity::noResult, "no width and gap in the ranges searched give these modes"};
    return s;
  }
  s.found = true;
  s.width = std::exp(root.x[0]);
  s.gap = std::exp(root.x[1]);
  s.status = analyse(s.width, s.gap).status;
  ++s.analyses;
  return s;
}

/// Start of a pair search: the single line for sqrt(Zeven·Zodd), roughly, with the gap equal to
/// its width; the board scale if that line cannot be found.
struct Start {
  formulas::PairGeometry geometry;
  int analyses;
};
template <class SingleWidth>
Start startFromSingleLine(SingleWidth&& single, double zEven, double zOdd, double scale) {
  const Solution s = single(std::sqrt(zEven * zOdd));
  const double width = s.found ? s.value : scale;
  return {{width, width}, s.analyses};
}

}  // namespace

Solution microstripWidth(double z0, const Microstrip& board, double frequency,
                         MicrostripOptions options) {
  return solveMember(
      z0, board, &Microstrip::width, rangeFor(board.height),
      [&](const Microstrip& line) { return analyseMicrostrip(line, frequency, options); });
}

Solution striplineWidth(double z0, const Stripline& board) {
  return solveMember(z0, board, &Stripline::width, rangeFor(board.spacing),
                     [](const Stripline& line) { return analyseStripline(line); });
}

Solution coplanarWidth(double z0, const Coplanar& board, CoplanarOptions options) {
  return solveMember(z0, board, &Coplanar::width, rangeFor(board.height),
                     [&](const Coplanar& line) { return analyseCoplanar(line, options); });
}

Solution groundedCoplanarWidth(double z0, const Coplanar& board, CoplanarOptions options) {
  return solveMember(z0, board, &Coplanar::width, rangeFor(board.height),
                     [&](const Coplanar& line) { return analyseGroundedCoplanar(line, options); });
}

Solution coupledMicrostripWidth(double zDiff, const CoupledMicrostrip& board, double frequency,
                                CoupledMicrostripOptions options) {
  return solveMember(zDiff, board, &CoupledMicrostrip::width, rangeFor(board.height),
                     [&](const CoupledMicrostrip& pair) {
                       return analyseCoupledMicrostrip(pair, frequency, options);
                     });
}

Solution coupledMicrostripGap(double zDiff, const CoupledMicrostrip& board, double frequency,
                              CoupledMicrostripOptions options) {
  return solveMember(zDiff, board, &CoupledMicrostrip::gap, rangeFor(board.height),
                     [&](const CoupledMicrostrip& pair) {
                       return analyseCoupledMicrostrip(pair, frequency, options);
                     });
}

PairSolution coupledMicrostripModes(double zEven, double zOdd, const CoupledMicrostrip& board,
                                    double frequency, CoupledMicrostripOptions options) {
  const Microstrip single{board.width, board.height, board.thickness, board.epsilonR};
  const Start start = startFromSingleLine(
      [&](double z0) {
        return solveMember(
            z0, single, &Microstrip::width, rangeFor(board.height),
            [&](const Microstrip& line) { return analyseMicrostrip(line, frequency); },
            kStartTolerance);
      },
      zEven, zOdd, board.height);
  return solveModes(
      [&](double width, double gap) {
        CoupledMicrostrip pair = board;
        pair.width = width;
        pair.gap = gap;
        return analyseCoupledMicrostrip(pair, frequency, options);
      },
      zEven, zOdd, rangeFor(board.height), rangeFor(board.height), start.geometry, start.analyses,
      frequency == 0.0);
}

Solution coupledStriplineWidth(double zDiff, const CoupledStripline& board,
                               CoupledStriplineOptions options) {
  return solveMember(
      zDiff, board, &CoupledStripline::width, rangeFor(board.spacing),
      [&](const CoupledStripline& pair) { return analyseCoupledStripline(pair, options); });
}

Solution coupledStriplineGap(double zDiff, const CoupledStripline& board,
                             CoupledStriplineOptions options) {
  return solveMember(
      zDiff, board, &CoupledStripline::gap, rangeFor(board.spacing),
      [&](const CoupledStripline& pair) { return analyseCoupledStripline(pair, options); });
}

PairSolution coupledStriplineModes(double zEven, double zOdd, const CoupledStripline& board,
                                   CoupledStriplineOptions options) {
  // Cohn's exact zero-thickness pair for the targets, without an analysis; the iteration then
  // only has the thickness to make up. Where it has none, the single line for sqrt(Ze·Zo).
  const std::optional<formulas::PairGeometry> exact =
      formulas::cohnZeroThicknessGeometry(zEven, zOdd, board.spacing, board.epsilonR);
  const Stripline single{board.width, board.spacing, board.thickness, board.epsilonR};
  auto singleWidth = [&](double z0) {
    return solveMember(
        z0, single, &Stripline::width, rangeFor(board.spacing),
        [](const Stripline& line) { return analyseStripline(line); }, kStartTolerance);
  };
  const Start start =
      exact ? Start{*exact, 0} : startFromSingleLine(singleWidth, zEven, zOdd, board.spacing);
  return solveModes(
      [&](double width, double gap) {
        CoupledStripline pair = board;
        pair.width = width;
        pair.gap = gap;
        return analyseCoupledStripline(pair, options);
      },
      zEven, zOdd, rangeFor(board.spacing), rangeFor(board.spacing), start.geometry, start.analyses,
      true);
}

}  // namespace kelovard::lines
