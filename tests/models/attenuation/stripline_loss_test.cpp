#include "models/attenuation/stripline_loss.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "models/impedance/stripline.h"
#include "support/quoted.h"
#include "support/units.h"

namespace kelovard {
namespace {

using testing::expectQuoted;
using testing::kPi;
using testing::matchesQuoted;

// Worked values are single-precision results quoted to 5-7 significant digits, so a
// value matches within one unit of its last quoted place (matchesQuoted). A wrong
// order of operations or a missed rounding to single precision moves the 6th-7th
// digit and is caught where 7 digits are quoted; a wrong term moves far more.
// Rows leave out (nullptr) what the worked table does not quote.

// Board of the worked rows: b = 0.16 cm, t = 0.00356 cm (1 oz), er = 4.5, ZL = 50 ohm, 1 GHz.
constexpr float kB = 0.16f;
constexpr float kT = 0.00356f;
constexpr float kEr = 4.5f;
constexpr float kZ = 50.0f;
constexpr float kF = 1.0f;

struct WorkedRow {
  float widthCm;
  StriplineLossForm form;
  const char* r;
  const char* k;
  const char* l;
  const char* y;
  const char* d0;
  const char* q;
  const char* alphaDbPerCm;
};

TEST(StriplineConductorLoss, WorkedRowsWithIntermediates) {
  const WorkedRow rows[] = {
      {0.06f, StriplineLossForm::wide, "0.02225", "1.022756", "4.487373", "3.334648", nullptr,
       nullptr, "0.0094725"},
      // Just above 0.35 (b - t): the wide strip; the narrow row under it is within 30 %.
      {0.0548f, StriplineLossForm::wide, nullptr, nullptr, nullptr, "3.266656", nullptr, nullptr,
       "0.0092793"},
      {0.0546f, StriplineLossForm::narrow, "15.33708", nullptr, "5.261298", nullptr, "0.03103355",
       "1.379897", "0.01156295"},
      {0.05f, StriplineLossForm::narrow, "14.04494", nullptr, "5.173287", nullptr, "0.02870079",
       "1.369694", "0.01230589"},
      // Narrower than t / 0.11: no formula applies.
      {0.03f, StriplineLossForm::none, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr},
  };
  for (const WorkedRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << "W = " << row.widthCm << " cm");
    EXPECT_EQ(striplineLossForm(row.widthCm, kB, kT), row.form);
    const std::optional<float> alpha =
        striplineConductorLossDb(row.widthCm, kB, kT, kEr, kZ, kF, 1.0f, kPi);
    if (row.form == StriplineLossForm::none) {
      EXPECT_FALSE(alpha.has_value());
      continue;
    }
    ASSERT_TRUE(alpha.has_value());
    expectQuoted("alpha", *alpha, row.alphaDbPerCm);
    if (row.form == StriplineLossForm::wide) {
      const StriplineWideLoss wide = striplineWideLoss(row.widthCm, kB, kT, kEr, kZ, kF, 1.0f, kPi);
      EXPECT_EQ(wide.alphaDb, *alpha);
      expectQuoted("r", wide.r, row.r);
      expectQuoted("K", wide.k, row.k);
      expectQuoted("L", wide.l, row.l);
      expectQuoted("Y", wide.y, row.y);
    } else {
      const StriplineNarrowLoss narrow =
          striplineNarrowLoss(row.widthCm, kB, kT, kZ, kF, 1.0f, kPi);
      EXPECT_EQ(narrow.alphaDb, *alpha);
      expectQuoted("r", narrow.r, row.r);
      expectQuoted("L", narrow.l, row.l);
      expectQuoted("d0", narrow.d0, row.d0);
      expectQuoted("Q", narrow.q, row.q);
    }
  }
}

// The two formulas describe one loss: where the narrow-strip formula takes over at
// W = 0.35 (b - t), its value stays within 30 % of the wide-strip value (about 7 %
// above it on these boards; the older narrow-strip terms gave five times as much).
TEST(StriplineConductorLoss, NarrowAndWideMeetAtTheBoundary) {
  const float spacings[] = {0.05f, 0.1f, 0.16f, 0.3f, 0.6f};
  const float thicknesses[] = {0.00178f, 0.00356f, 0.00712f};
  for (const float b : spacings) {
    for (const float t : thicknesses) {
      SCOPED_TRACE(::testing::Message() << "b = " << b << " cm, t = " << t << " cm");
      const float boundary = static_cast<float>(0.35f * (static_cast<double>(b) - t));
      const float below = boundary * 0.999f;
      if (striplineLossForm(below, b, t) != StriplineLossForm::narrow) continue;
      ASSERT_EQ(striplineLossForm(boundary * 1.001f, b, t), StriplineLossForm::wide);
      // Each formula at the impedance of its own strip (the wide one grows with ZL, the
      // narrow one falls).
      const float zBelow = striplineImpedanceOf(below, kEr, b, t, kPi).impedanceOhm;
      const float zAbove = striplineImpedanceOf(boundary * 1.001f, kEr, b, t, kPi).impedanceOhm;
      const double narrow = striplineNarrowLoss(below, b, t, zBelow, kF, 1.0f, kPi).alphaDb;
      const double wide =
          striplineWideLoss(boundary * 1.001f, b, t, kEr, zAbove, kF, 1.0f, kPi).alphaDb;
      EXPECT_GT(narrow / wide, 0.7);
      EXPECT_LT(narrow / wide, 1.3);
    }
  }
}

struct FormRow {
  const char* name;
  float widthCm;
  float groundSpacingCm;
  float copperThicknessCm;
  StriplineLossForm form;
};

TEST(StriplineConductorLoss, FormBoundaries) {
  const FormRow rows[] = {
      // b - t = 2 and W = 0.7f make W / (b - t) exactly 0.35f: equality is a wide strip.
      {"W/(b-t) exactly 0.35", 0.7f, 2.5f, 0.5f, StriplineLossForm::wide},
      {"W/(b-t) one step below 0.35", std::nextafter(0.7f, 0.0f), 2.5f, 0.5f,
       StriplineLossForm::none},
      // t / W exactly 0.11f, with t / b and W / (b - t) well inside the narrow regime.
      {"t/W exactly 0.11", 1.0f, 4.0f, 0.11f, StriplineLossForm::narrow},
      {"t/W one step above 0.11", 1.0f, 4.0f, std::nextafter(0.11f, 1.0f), StriplineLossForm::none},
      // 1-oz copper: the narrow formula ends at W = t / 0.11 = 0.032364 cm.
      {"1 oz, W just above t/0.11", 0.0324f, kB, kT, StriplineLossForm::narrow},
      {"1 oz, W just below t/0.11", 0.0323f, kB, kT, StriplineLossForm::none},
      // For a real strip below 0.35 (b - t), t / b > 0.25 already forces t / W > 0.11, so
      // only a negative width can show that the t / b test is made first and admits
      // equality: t / b exactly 0.25 passes, one step above refuses.
      {"t/b exactly 0.25 (negative W)", -1.0f, 2.0f, 0.5f, StriplineLossForm::narrow},
      {"t/b one step above 0.25 (negative W)", -1.0f, 2.0f, std::nextafter(0.5f, 1.0f),
       StriplineLossForm::none},
  };
  for (const FormRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(striplineLossForm(row.widthCm, row.groundSpacingCm, row.copperThicknessCm), row.form);
    EXPECT_EQ(striplineConductorLossDb(row.widthCm, row.groundSpacingCm, row.copperThicknessCm, kEr,
                                       kZ, kF, 1.0f, kPi)
                  .has_value(),
              row.form != StriplineLossForm::none);
  }
}

TEST(StriplineConductorLoss, SurfaceUnitScalesTheResultOnly) {
  // Per inch (2.54 cm) and per mil (0.00254 cm): the dB/cm value times the factor,
  // within the two single-precision roundings of the two results.
  const float widths[] = {0.06f, 0.05f};  // one wide, one narrow strip
  const float units[] = {2.54f, 0.00254f};
  for (const float width : widths) {
    const std::optional<float> perCm =
        striplineConductorLossDb(width, kB, kT, kEr, kZ, kF, 1.0f, kPi);
    ASSERT_TRUE(perCm.has_value());
    for (const float unit : units) {
      SCOPED_TRACE(::testing::Message() << "W = " << width << " cm, unit = " << unit << " cm");
      const std::optional<float> perUnit =
          striplineConductorLossDb(width, kB, kT, kEr, kZ, kF, unit, kPi);
      ASSERT_TRUE(perUnit.has_value());
      const double expected = double{*perCm} * unit;
      EXPECT_NEAR(*perUnit, expected, expected * 2.5e-7);
    }
  }
}

struct UndefinedRow {
  const char* name;
  float widthCm;
  float copperThicknessCm;
  float impedanceOhm;
  float frequencyGHz;
};

TEST(StriplineConductorLoss, UndefinedInputsGiveNonFiniteResults) {
  const UndefinedRow rows[] = {
      {"t = 0, wide strip: K - 1 = 0 in the logarithm", 0.06f, 0.0f, kZ, kF},
      {"t = 0, narrow strip: W / t infinite", 0.03f, 0.0f, kZ, kF},
      {"negative frequency, wide strip", 0.06f, kT, kZ, -1.0f},
      {"negative frequency, narrow strip", 0.05f, kT, kZ, -1.0f},
      {"ZL = 0, narrow strip divides by it", 0.05f, kT, 0.0f, kF},
  };
  for (const UndefinedRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<float> alpha = striplineConductorLossDb(
        row.widthCm, kB, row.copperThicknessCm, kEr, row.impedanceOhm, row.frequencyGHz, 1.0f, kPi);
    ASSERT_TRUE(alpha.has_value());
    EXPECT_FALSE(std::isfinite(*alpha)) << *alpha;
  }
  // A width of 0 never reaches a formula: t / W is infinite, so no formula applies.
  EXPECT_FALSE(striplineConductorLossDb(0.0f, kB, kT, kEr, kZ, kF, 1.0f, kPi).has_value());
}

}  // namespace
}  // namespace kelovard
