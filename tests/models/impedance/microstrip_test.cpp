#include "models/impedance/microstrip.h"

#include <cmath>

#include <gtest/gtest.h>

#include "models/impedance/effective_permittivity.h"
#include "support/quoted.h"
#include "support/units.h"

namespace kelovard {
namespace {

using testing::cmToMil;
using testing::kMil;
using testing::kPi;
using testing::matchesQuoted;
using testing::milToCm;

// 62 mil FR-4 board with 1 oz copper: h = 0.15748 cm, t = 0.00356 cm, er 4.5.
struct Board {
  float h = static_cast<float>(62.0 * static_cast<double>(kMil));
  float t = static_cast<float>(1.0 * static_cast<double>(0.00356f));
  float er = 4.5f;
};

TEST(MicrostripSynthesis, WorkedWidthsAndPermittivities) {
  const Board board;
  struct Row {
    float impedance;
    const char* a;
    const char* b;  // only the wide-strip form has it
    const char* u;
    const char* width;
    const char* widthMil;
    const char* epsilonEff;
  };
  const Row rows[] = {
      {20.0f, "0.714690", "13.95773", "6.850151", "1.078762", "424.7", "3.80165"},
      {30.0f, "0.991075", "9.30515", "4.048168", "0.637506", "251.0", "3.62464"},
      {40.0f, "1.267461", "6.97886", "2.681153", "0.422228", "166.2", "3.49259"},
      {50.0f, "1.543846", nullptr, "1.879942", "0.296053", "116.6", "3.38776"},
      {75.0f, "2.234810", nullptr, "0.876167", "0.137979", "54.3", "3.19836"},
      {100.0f, "2.925773", nullptr, "0.431467", "0.067947", "26.8", "3.08552"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.impedance);
    const MicrostripWidth found = microstripWidthFor(row.impedance, board.er, board.h, kPi);
    EXPECT_TRUE(matchesQuoted(found.a, row.a));
    EXPECT_EQ(found.wideForm, row.b != nullptr);
    if (row.b != nullptr) {
      EXPECT_TRUE(matchesQuoted(found.b, row.b));
    }
    EXPECT_TRUE(matchesQuoted(found.widthRatio, row.u));
    EXPECT_TRUE(matchesQuoted(found.widthCm, row.width));
    EXPECT_TRUE(matchesQuoted(cmToMil(found.widthCm), row.widthMil));
    const MicrostripEffective effective =
        microstripEffective(found.widthRatio, board.h, board.t, board.er, kPi);
    EXPECT_TRUE(matchesQuoted(effective.epsilonEff, row.epsilonEff));
  }
}

TEST(MicrostripSynthesis, FormFollowsAWhichReaches152NearFortyNineOhm) {
  const Board board;
  // Either side of A = 1.52; the two forms do not meet exactly there.
  const MicrostripWidth wide = microstripWidthFor(49.1272f, board.er, board.h, kPi);
  EXPECT_TRUE(wide.wideForm);
  EXPECT_TRUE(matchesQuoted(wide.widthRatio, "1.937361"));
  const MicrostripWidth narrow = microstripWidthFor(49.1472f, board.er, board.h, kPi);
  EXPECT_FALSE(narrow.wideForm);
  EXPECT_TRUE(matchesQuoted(narrow.widthRatio, "1.934149"));
}

TEST(MicrostripSynthesis, InchAndMillimetreBoards) {
  // 1.6 mm board in mm units: h = 0.160000011 cm.
  const float h = static_cast<float>(static_cast<double>(1.6f) * 0.1f);
  EXPECT_EQ(h, 0.160000011f);
  const MicrostripWidth found = microstripWidthFor(50.0f, 4.5f, h, kPi);
  EXPECT_TRUE(matchesQuoted(found.widthCm, "0.300791"));
  EXPECT_TRUE(matchesQuoted(found.widthCm / 0.1f, "3.008"));
  const float t = 0.00356f;
  EXPECT_TRUE(
      matchesQuoted(microstripEffective(found.widthRatio, h, t, 4.5f, kPi).epsilonEff, "3.388"));
}

TEST(MicrostripAnalysis, WorkedImpedances) {
  const Board board;
  struct Row {
    float widthMil;
    const char* u;
    const char* epsilonEff;
    const char* effWidthRatio;
    const char* impedance;
  };
  const Row rows[] = {
      {10.0f, "0.161290", "2.97930", "0.210605", "126.48176"},
      {50.0f, "0.806452", "3.18217", "0.855767", "75.94169"},
      // u = 1 exactly takes the logarithmic form.
      {62.0f, "1", "3.22674", "1.049315", "68.97910"},
      // The 50 ohm width as shown: the analysis takes the copper into account.
      {116.6f, "1.880645", "3.38786", "1.929960", "49.54369"},
      {124.0f, "2", "3.40534", "2.049315", "47.76931"},
      {200.0f, "3.225806", "3.55070", "3.275121", "35.08056"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.widthMil);
    const float u = static_cast<float>(static_cast<double>(milToCm(row.widthMil)) / board.h);
    EXPECT_TRUE(matchesQuoted(u, row.u));
    const MicrostripEffective effective = microstripEffective(u, board.h, board.t, board.er, kPi);
    EXPECT_TRUE(matchesQuoted(effective.epsilonEff, row.epsilonEff));
    EXPECT_TRUE(matchesQuoted(effective.effWidthRatio, row.effWidthRatio));
    EXPECT_TRUE(
        matchesQuoted(microstripImpedanceOf(u, effective.epsilonEff, effective.effWidthRatio, kPi),
                      row.impedance));
  }
}

TEST(MicrostripAnalysis, RegimeFollowsThePlainRatio) {
  // At u = 1 the wide form would give 68.771 ohm; the plain ratio keeps the narrow one.
  const Board board;
  const MicrostripEffective at1 = microstripEffective(1.0f, board.h, board.t, board.er, kPi);
  EXPECT_TRUE(
      matchesQuoted(microstripImpedanceOf(1.0f, at1.epsilonEff, at1.effWidthRatio, kPi), "68.979"));
  EXPECT_TRUE(matchesQuoted(
      microstripImpedanceOf(std::nextafter(1.0f, 2.0f), at1.epsilonEff, at1.effWidthRatio, kPi),
      "68.771"));
}

TEST(MicrostripModels, UndefinedInputsGiveNoNumberRatherThanATrap) {
  const Board board;
  // A target of 0 ohm divides B by zero; a negative one takes ln(B - 1) of B < 1.
  EXPECT_FALSE(std::isfinite(microstripWidthFor(0.0f, board.er, board.h, kPi).widthCm));
  EXPECT_FALSE(std::isfinite(microstripWidthFor(-50.0f, board.er, board.h, kPi).widthCm));
  // A zero width ratio divides by zero in the filling term.
  EXPECT_FALSE(
      std::isfinite(microstripEffective(0.0f, board.h, board.t, board.er, kPi).epsilonEff));
  // No copper: the width term takes the logarithm of infinity.
  EXPECT_FALSE(
      std::isfinite(microstripEffective(1.0f, board.h, 0.0f, board.er, kPi).effWidthRatio));
}

}  // namespace
}  // namespace kelovard
