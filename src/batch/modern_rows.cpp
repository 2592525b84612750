#include "batch/modern_rows.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "batch/numbers.h"
#include "lines/derived.h"
#include "solver/builders.h"
#include "solver/field_solver.h"
#include "solver/line_quantities.h"
#include "solver/svg.h"
#include "solver/synthesis.h"

namespace kelovard {

namespace {

// The dialogue's five unit choices with the length of each unit, m: the surface
// unit measures widths, gaps and lengths, the board unit the board height.
struct Units {
  std::string_view surfaceName;
  double surface;
  double board;
};
constexpr double kMil = 25.4e-6;
constexpr double kMm = 1e-3;
constexpr Word<Units> kUnits[] = {
    {"mil", {"mil", kMil, kMil}}, {"in/mil", {"in", 0.0254, kMil}}, {"cm/mil", {"cm", 0.01, kMil}},
    {"mm", {"mm", kMm, kMm}},     {"cm/mm", {"cm", 0.01, kMm}},
};

// Copper of 1 oz per square foot is 35.6 um thick, as the dialogue takes it (0.00356 cm).
constexpr double kCopperPerOunce = 35.6e-6;
constexpr double kHzPerGHz = 1e9;
constexpr double kPsPerS = 1e12;
// The digits of a result by default: more than any closed form's accuracy.
constexpr int kShownDigits = 5;

// The library's own wording of a search that brackets no root.
constexpr std::string_view kPlainNoSolution = "no solution in the range searched";

// What the row asks for.
enum class Ask {
  analysis,     // the impedances of the given dimensions
  width,        // the width for z0 or zdiff (the gap, if any, given)
  gap,          // the gap for zdiff (the width given)
  widthAndGap,  // the width and gap for zeven and zodd
};

// The field solver's default tolerance: 0.1 % in the capacitances, so in Z0.
constexpr double kDefaultTolerance = 1e-3;

// The columns only the field model reads.
constexpr Column kFieldColumns[] = {Column::maskThickness, Column::maskEr,      Column::etch,
                                    Column::topWidth,      Column::heightAbove, Column::erAbove,
                                    Column::tolerance};

class ModernRow {
 public:
  ModernRow(const ModernKind& kind, PreciseModel model, Cells& cells, Digits digits,
            RowReader& reader, std::string* drawing)
      : kind_(kind),
        model_(model),
        cells_(cells),
        digits_(digits),
        reader_(reader),
        drawing_(drawing) {}

  void compute() {
    if (!read()) return;
    double epsilonEff = 0.0;
    lines::Status status;
    if (model_ == PreciseModel::field) {
      if (!computeField(epsilonEff)) return;
    } else if (kind_.shape == Shape::pair) {
      if (!computePair(epsilonEff, status)) return;
    } else if (!computeSingle(epsilonEff, status)) {
      return;
    }
    if (const auto delay = lines::delayPerLength(epsilonEff)) {
      put(Column::delay, *delay * units_.surface * kPsPerS);
    }
    if (model_ == PreciseModel::modern && status.validity == lines::Validity::outsideRange) {
      cells_[indexOf(Column::warning)] = std::string(status.note);
    }
    computeLength(epsilonEff);
  }

 private:
  // Reads every input; false (with the reasons in the error cell) when one cannot be read.
  bool read() {
    const auto units = reader_.word(Column::units, kUnits, kUnits[0].meaning);
    const auto height = reader_.preciseNumber(Column::height, true);
    const auto copper = reader_.preciseNumber(Column::copper, true);
    const auto er = reader_.preciseNumber(Column::er, true);
    frequency_ = reader_.preciseNumber(Column::freq, false);
    if (frequency_ && *frequency_ == 0.0) reader_.problem("freq", "0 GHz is no frequency");
    // Found here for every line: the models without dispersion do not read it.
    if (frequency_ && *frequency_ < 0.0) reader_.problem("freq", "below 0 GHz");
    // No loss model: tand and surface are read, so that a typing error is still found.
    reader_.preciseNumber(Column::tand, false);
    reader_.word(Column::surface, kSurfaceWords, false);
    const auto openEnd = reader_.word(Column::end, kEndWords, false);
    if (openEnd.value_or(false)) {
      reader_.problem("end", "model=modern has no open-end model (terminated only)");
    }
    readLengthOrPhase();
    readFieldGeometry();
    if (kind_.shape == Shape::pair) {
      readPairDimensions();
    } else {
      readSingleDimensions();
    }
    if (reader_.anyProblem()) return false;

    units_ = *units;
    section_.width = width_.value_or(0.0) * units_.surface;
    section_.gap = gap_.value_or(0.0) * units_.surface;
    section_.height = *height * units_.board;
    section_.thickness = *copper * kCopperPerOunce;
    section_.epsilonR = *er;
    section_.frequency = frequency_.value_or(0.0) * kHzPerGHz;
    if (model_ == PreciseModel::field) {
      section_.maskThickness = maskThickness_.value_or(0.0) * units_.board;
      section_.maskEpsilonR = maskEr_.value_or(1.0);
      section_.heightAbove = heightAbove_ ? *heightAbove_ * units_.board : section_.height;
      section_.epsilonRAbove = erAbove_.value_or(section_.epsilonR);
    }
    return true;
  }

  // The geometry the closed forms do not have; the field model's only.
  void readFieldGeometry() {
    if (model_ != PreciseModel::field) {
      for (const Column column : kFieldColumns) {
        if (reader_.given(column))
          reader_.problem(infoOf(column).name, "only model=field reads it");
      }
      return;
    }
    tolerance_ = reader_.preciseNumber(Column::tolerance, false).value_or(kDefaultTolerance);
    if (kind_.stripline) {
      for (const Column column : {Column::maskThickness, Column::maskEr}) {
        if (reader_.given(column)) {
          reader_.problem(infoOf(column).name, "a stripline has no surface for a solder mask");
        }
      }
      heightAbove_ = reader_.preciseNumber(Column::heightAbove, false);
      erAbove_ = reader_.preciseNumber(Column::erAbove, false);
    } else {
      for (const Column column : {Column::heightAbove, Column::erAbove}) {
        if (reader_.given(column)) reader_.problem(infoOf(column).name, "only for a stripline");
      }
      maskThickness_ = reader_.preciseNumber(Column::maskThickness, false);
      if (maskThickness_) {
        maskEr_ = reader_.preciseNumber(Column::maskEr, true);
      } else if (reader_.given(Column::maskEr)) {
        reader_.problem("mask_er", "needs mask_thickness");
      }
    }
    if (reader_.given(Column::etch) && reader_.given(Column::topWidth)) {
      reader_.problem("etch, top_width", "both given; give one of them");
    }
    etch_ = reader_.preciseNumber(Column::etch, false);
    topWidth_ = reader_.preciseNumber(Column::topWidth, false);
  }

  // The trace's top inset for the width `width` (m) of the row's cross-section.
  double topInset(double width) const {
    if (etch_) return solver::insetFromEtchFactor(section_.thickness, *etch_);
    if (topWidth_) return solver::insetFromTopWidth(width, *topWidth_ * units_.surface);
    return 0.0;
  }

  solver::CrossSection fieldSection(double width, double gap) const {
    Section s = section_;
    s.width = width;
    s.gap = gap;
    s.topInset = topInset(width);
    return kind_.fieldSection(s);
  }

  // The width and gap of a pair for zeven and zodd on the solver: Newton's method in
  // (ln W, ln S) on (ln Zeven, ln Zodd), the Jacobian by differences, from the
  // closed form's answer. Zeven and Zodd go nearly as powers of W and S, so the
  // logarithms make the map close to linear.
  bool solveModes(const solver::SynthesisOptions& options) {
    const lines::PairSolution seed = kind_.pairModes(*zEven_, *zOdd_, section_);
    if (!seed.found) {
      reader_.problem("width, gap",
                      "no seed from the closed form: " + std::string(seed.status.note));
      return false;
    }
    constexpr double kDifference = 0.02;  // in ln W and ln S
    constexpr double kLargestStep = 1.0;
    constexpr int kIterations = 8;
    const double targets[2] = {*zEven_, *zOdd_};
    std::string refused;
    // ln Zeven and ln Zodd at (ln W, ln S); false when the solver refuses it.
    const auto modes = [&](double logW, double logS, double(&z)[2]) {
      const solver::FieldSolution solution =
          solver::solveCrossSection(fieldSection(std::exp(logW), std::exp(logS)), options.solver);
      if (solution.status == solver::Status::invalidInput) {
        refused = solution.message;
        return false;
      }
      const solver::CoupledLine line = solver::coupledLine(solution);
      if (!(line.zEven > 0.0) || !(line.zOdd > 0.0)) return false;
      z[0] = std::log(line.zEven);
      z[1] = std::log(line.zOdd);
      return true;
    };
    double x[2] = {std::log(seed.width), std::log(seed.gap)};
    for (int iteration = 0; iteration < kIterations; ++iteration) {
      double z[2]{}, zw[2]{}, zs[2]{};
      if (!modes(x[0], x[1], z) || !modes(x[0] + kDifference, x[1], zw) ||
          !modes(x[0], x[1] + kDifference, zs)) {
        break;
      }
      if (std::fabs(std::exp(z[0]) - targets[0]) <= options.impedanceTolerance &&
          std::fabs(std::exp(z[1]) - targets[1]) <= options.impedanceTolerance) {
        section_.width = std::exp(x[0]);
        section_.gap = std::exp(x[1]);
        put(Column::width, section_.width / units_.surface);
        put(Column::gap, section_.gap / units_.surface);
        return true;
      }
      // J = d(ln Zeven, ln Zodd)/d(ln W, ln S); the step solves J dx = ln target - z.
      const double a = (zw[0] - z[0]) / kDifference, b = (zs[0] - z[0]) / kDifference;
      const double c = (zw[1] - z[1]) / kDifference, d = (zs[1] - z[1]) / kDifference;
      const double determinant = a * d - b * c;
      if (!std::isfinite(determinant) || determinant == 0.0) break;
      const double r0 = std::log(targets[0]) - z[0], r1 = std::log(targets[1]) - z[1];
      x[0] += std::clamp((d * r0 - b * r1) / determinant, -kLargestStep, kLargestStep);
      x[1] += std::clamp((a * r1 - c * r0) / determinant, -kLargestStep, kLargestStep);
    }
    reader_.problem("width, gap",
                    refused.empty()
                        ? "no solution: no width and gap within the tolerance in the solves allowed"
                        : "no solution: " + refused);
    return false;
  }

  // The field solution of the row's cross-section, the dimension(s) solved for first.
  bool computeField(double& epsilonEff) {
    solver::SynthesisOptions options;
    options.solver.tolerance = tolerance_;
    const bool pair = kind_.shape == Shape::pair;
    if (ask_ == Ask::widthAndGap) {
      if (!solveModes(options)) return false;
    } else if (ask_ != Ask::analysis) {
      // The closed form's answer is the seed of a secant on the solver.
      const bool forGap = ask_ == Ask::gap;
      const lines::Solution seed = !pair    ? kind_.width(*z0_, section_)
                                   : forGap ? kind_.pairGap(*zDiff_, section_)
                                            : kind_.pairWidth(*zDiff_, section_);
      const double start = seed.found ? seed.value : section_.height;
      const double target = pair ? *zDiff_ : *z0_;
      const auto impedance = [pair](const solver::FieldSolution& solution) {
        return pair ? solver::coupledLine(solution).zDiff : solver::singleLine(solution).z0;
      };
      // The secant expects the impedance to fall as its variable grows: Zdiff rises
      // with the gap, so the gap is solved for through its inverse.
      const solver::SynthesisResult found =
          forGap ? solver::synthesizeWidth(
                       [&](double inverse) { return fieldSection(section_.width, 1.0 / inverse); },
                       impedance, target, 1.0 / start, options)
                 : solver::synthesizeWidth(
                       [&](double width) { return fieldSection(width, section_.gap); }, impedance,
                       target, start, options);
      const Column column = forGap ? Column::gap : Column::width;
      if (!found.converged) {
        reader_.problem(infoOf(column).name, "no solution: " + found.message);
        return false;
      }
      const double value = forGap ? 1.0 / found.width : found.width;
      (forGap ? section_.gap : section_.width) = value;
      put(column, value / units_.surface);
    }
    // The solver is given only positive dimensions (it does not return for strips
    // that touch).
    for (const auto& [value, name] :
         {std::pair{section_.width, "width"}, std::pair{section_.height, "height"},
          std::pair{kind_.shape == Shape::single ? 1.0 : section_.gap, "gap"}}) {
      if (!lines::positiveFinite(value)) {
        reader_.problem(name, "model=field needs a positive number");
        return false;
      }
    }
    options.solver.keepField = drawing_ != nullptr;
    const solver::CrossSection section = fieldSection(section_.width, section_.gap);
    const solver::FieldSolution solution = solver::solveCrossSection(section, options.solver);
    if (solution.status == solver::Status::invalidInput) {
      reader_.problem(pair ? "zdiff" : "z0", "no result: " + solution.message);
      return false;
    }
    if (pair) {
      const solver::CoupledLine line = solver::coupledLine(solution);
      put(Column::zdiff, line.zDiff);
      put(Column::zodd, line.zOdd);
      put(Column::zeven, line.zEven);
      put(Column::zcomm, line.zComm);
      put(Column::eeffOdd, line.epsilonOdd);
      put(Column::eeffEven, line.epsilonEven);
      epsilonEff = line.epsilonOdd;
    } else {
      const solver::SingleLine line = solver::singleLine(solution);
      put(Column::z0, line.z0);
      put(Column::eeff, line.epsilonEff);
      epsilonEff = line.epsilonEff;
    }
    if (solution.status == solver::Status::toleranceNotMet) {
      cells_[indexOf(Column::warning)] = solution.message;
    }
    if (drawing_ != nullptr) *drawing_ = solver::drawCrossSection(section, solution);
    return true;
  }

  void readLengthOrPhase() {
    lengthGiven_ = reader_.given(Column::length);
    const bool phaseGiven = reader_.given(Column::phase);
    if (lengthGiven_ && phaseGiven) {
      reader_.problem("length, phase",
                      "both given; give length for the phase or phase for the length");
    } else if (lengthGiven_ || phaseGiven) {
      const Column given = lengthGiven_ ? Column::length : Column::phase;
      lengthOrPhase_ = reader_.preciseNumber(given, true);
      if (!reader_.given(Column::freq)) reader_.problem(infoOf(given).name, "needs freq");
    }
  }

  void readSingleDimensions() {
    for (const Column column : {Column::zdiff, Column::zodd, Column::zeven}) {
      if (reader_.given(column)) {
        reader_.problem(infoOf(column).name,
                        "only for a pair (coupled-microstrip, coupled-stripline)");
      }
    }
    if (kind_.shape == Shape::coplanar) {
      gap_ = reader_.preciseNumber(Column::gap, true);
    } else if (reader_.given(Column::gap)) {
      reader_.problem("gap", "only for a pair or a coplanar line");
    }
    const bool z0Given = reader_.given(Column::z0);
    const bool widthGiven = reader_.given(Column::width);
    if (z0Given && widthGiven) {
      reader_.problem("z0, width", "both given; give z0 for the width or width for z0");
    } else if (!z0Given && !widthGiven) {
      reader_.problem("z0, width", "neither given; give z0 for the width or width for z0");
    } else if (z0Given) {
      z0_ = reader_.preciseNumber(Column::z0, true);
      ask_ = Ask::width;
    } else {
      width_ = reader_.preciseNumber(Column::width, true);
      ask_ = Ask::analysis;
    }
  }

  void readPairDimensions() {
    if (reader_.given(Column::z0)) reader_.problem("z0", "a pair takes zdiff, or zeven and zodd");
    const bool zdiff = reader_.given(Column::zdiff);
    const bool zeven = reader_.given(Column::zeven);
    const bool zodd = reader_.given(Column::zodd);
    const bool width = reader_.given(Column::width);
    const bool gap = reader_.given(Column::gap);
    if (zdiff && (zeven || zodd)) {
      reader_.problem("zdiff, zeven, zodd", "both given; give zdiff, or zeven and zodd");
    } else if (zeven != zodd) {
      reader_.problem("zeven, zodd", "only one given; give both for the width and gap");
    } else if (zeven) {
      zEven_ = reader_.preciseNumber(Column::zeven, true);
      zOdd_ = reader_.preciseNumber(Column::zodd, true);
      if (width || gap) {
        reader_.problem("width, gap", "given with zeven and zodd; leave both empty for them");
      }
      ask_ = Ask::widthAndGap;
    } else if (zdiff) {
      zDiff_ = reader_.preciseNumber(Column::zdiff, true);
      if (width && gap) {
        reader_.problem("width, gap", "both given with zdiff; leave the one to solve for empty");
      } else if (!width && !gap) {
        reader_.problem("width, gap",
                        "neither given with zdiff; give the gap for the width or the width for "
                        "the gap");
      } else if (width) {
        width_ = reader_.preciseNumber(Column::width, true);
        ask_ = Ask::gap;
      } else {
        gap_ = reader_.preciseNumber(Column::gap, true);
        ask_ = Ask::width;
      }
    } else {
      width_ = reader_.preciseNumber(Column::width, true);
      gap_ = reader_.preciseNumber(Column::gap, true);
      ask_ = Ask::analysis;
    }
  }

  bool computeSingle(double& epsilonEff, lines::Status& status) {
    if (ask_ == Ask::width) {
      const lines::Solution found = kind_.width(*z0_, section_);
      if (!found.found) {
        reader_.problem("width", notFound(found.searched, {}, found.analyses, found.status));
        return false;
      }
      section_.width = found.value;
      put(Column::width, found.value / units_.surface);
    }
    const lines::LineResult line = kind_.analyse(section_);
    if (line.status.validity == lines::Validity::noResult) {
      reader_.problem("z0", "no result: " + std::string(line.status.note));
      return false;
    }
    put(Column::z0, line.z0);
    put(Column::eeff, line.epsilonEff);
    epsilonEff = line.epsilonEff;
    status = line.status;
    return true;
  }

  bool computePair(double& epsilonEff, lines::Status& status) {
    switch (ask_) {
      case Ask::analysis: break;
      case Ask::width:
      case Ask::gap: {
        const bool forWidth = ask_ == Ask::width;
        const lines::Solution found =
            forWidth ? kind_.pairWidth(*zDiff_, section_) : kind_.pairGap(*zDiff_, section_);
        if (!found.found) {
          reader_.problem(forWidth ? "width" : "gap",
                          notFound(found.searched, {}, found.analyses, found.status));
          return false;
        }
        (forWidth ? section_.width : section_.gap) = found.value;
        put(forWidth ? Column::width : Column::gap, found.value / units_.surface);
        break;
      }
      case Ask::widthAndGap: {
        const lines::PairSolution found = kind_.pairModes(*zEven_, *zOdd_, section_);
        if (!found.found) {
          reader_.problem("width, gap",
                          notFound(found.widths, found.gaps, found.analyses, found.status));
          return false;
        }
        section_.width = found.width;
        section_.gap = found.gap;
        put(Column::width, found.width / units_.surface);
        put(Column::gap, found.gap / units_.surface);
        break;
      }
    }
    const lines::PairResult pair = kind_.analysePair(section_);
    if (pair.status.validity == lines::Validity::noResult) {
      reader_.problem("zdiff", "no result: " + std::string(pair.status.note));
      return false;
    }
    put(Column::zdiff, lines::differentialImpedance(pair));
    put(Column::zodd, pair.zOdd);
    put(Column::zeven, pair.zEven);
    put(Column::zcomm, lines::commonImpedance(pair));
    put(Column::eeffOdd, pair.epsilonEffOdd);
    put(Column::eeffEven, pair.epsilonEffEven);
    // A pair carries its signal in the odd mode: its delay and length are that mode's.
    epsilonEff = pair.epsilonEffOdd;
    status = pair.status;
    return true;
  }

  // The length for a phase or the phase of a length, on the line found.
  void computeLength(double epsilonEff) {
    if (!frequency_ || !lengthOrPhase_) return;
    const double frequency = *frequency_ * kHzPerGHz;
    if (lengthGiven_) {
      const auto radians =
          lines::electricalLength(epsilonEff, frequency, *lengthOrPhase_ * units_.surface);
      if (!radians) {
        reader_.problem("phase", "no result for this length and frequency");
        return;
      }
      put(Column::phase, *radians * 180.0 / std::numbers::pi);
      return;
    }
    const auto wavelength = lines::guidedWavelength(epsilonEff, frequency);
    const double length = wavelength ? *lengthOrPhase_ / 360.0 * *wavelength : -1.0;
    if (!wavelength || !std::isfinite(length) || length < 0.0) {
      reader_.problem("length", "no result for this phase and frequency");
      return;
    }
    put(Column::length, length / units_.surface);
  }

  // A synthesis that found nothing: the range searched, in the row's surface unit
  // (widths, then gaps for a pair), and the library's reason when it says more.
  std::string notFound(lines::Range first, lines::Range second, int analyses,
                       const lines::Status& status) const {
    const auto usable = [](lines::Range range) { return range.low > 0.0 && range.high > 0.0; };
    if (analyses == 0 || !usable(first)) return std::string(status.note);
    // Appended piece by piece: GCC 12 at -O3 misreads "literal" + temporary (-Wrestrict).
    std::string text = "no solution between ";
    const auto range = [&](lines::Range r) {
      text.append(significantText(r.low / units_.surface, kShownDigits))
          .append(" and ")
          .append(significantText(r.high / units_.surface, kShownDigits));
    };
    if (usable(second)) {
      text.append("widths ");
      range(first);
      text.append(" and gaps ");
      range(second);
    } else {
      range(first);
    }
    text.append(" ").append(units_.surfaceName);
    if (status.note != kPlainNoSolution) text.append(" (").append(status.note).append(")");
    return text;
  }

  // Writes a result into its cell unless the row gave that cell as an input.
  void put(Column column, double value) {
    std::string& cell = cells_[indexOf(column)];
    if (!cell.empty()) return;
    cell = digits_ == Digits::full ? shortestText(value) : significantText(value, kShownDigits);
  }

  const ModernKind& kind_;
  PreciseModel model_;
  Cells& cells_;
  Digits digits_;
  RowReader& reader_;
  std::string* drawing_;
  double tolerance_ = kDefaultTolerance;
  std::optional<double> maskThickness_, maskEr_, etch_, topWidth_, heightAbove_, erAbove_;

  Units units_{};
  Section section_;
  Ask ask_ = Ask::analysis;
  std::optional<double> frequency_;
  std::optional<double> width_, gap_, z0_, zDiff_, zEven_, zOdd_;
  bool lengthGiven_ = false;
  std::optional<double> lengthOrPhase_;
};

}  // namespace

void computeModern(const ModernKind& kind, PreciseModel model, Cells& cells, Digits digits,
                   RowReader& reader, std::string* drawing) {
  ModernRow(kind, model, cells, digits, reader, drawing).compute();
}

}  // namespace kelovard
