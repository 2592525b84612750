#include "models/impedance/effective_permittivity.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/quoted.h"
#include "support/units.h"

namespace kelovard {
namespace {

using testing::kPi;
using testing::matchesQuoted;

TEST(MicrostripEffective, WorkedValuesOnTheSixtyTwoMilBoard) {
  const float h = static_cast<float>(62.0 * static_cast<double>(0.00254f));
  const float t = 0.00356f;
  struct Row {
    float u;
    const char* fillingTerm;
    const char* epsilonEff;
    const char* widthLog;
    const char* effWidthRatio;
  };
  const Row rows[] = {
      {2.0f, "0.187240", "3.40534", "4.48269", "2.049315"},
      {1.879942f, "0.182216", "3.38776", "4.48269", "1.929257"},
      // u = 1 takes the narrow form, whose extra term is zero there.
      {1.0f, "0.136211", "3.22674", "4.48269", "1.049315"},
      {0.5f, "0.0965153", "3.10530", "4.48269", "0.5493149"},
      // Below 0.5 / pi the width term takes the strip's own width.
      {0.1f, "0.0376625", "2.93852", "4.01798", "0.1451350"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.u);
    const MicrostripEffective effective = microstripEffective(row.u, h, t, 4.5f, kPi);
    EXPECT_TRUE(matchesQuoted(effective.fillingTerm, row.fillingTerm));
    EXPECT_TRUE(matchesQuoted(effective.epsilonEff, row.epsilonEff));
    EXPECT_TRUE(matchesQuoted(effective.widthLog, row.widthLog));
    EXPECT_TRUE(matchesQuoted(effective.effWidthRatio, row.effWidthRatio));
  }
}

TEST(MicrostripEffective, ContinuousAcrossBothBoundaries) {
  const float h = 0.15748f;
  const float t = 0.00356f;
  // At u = 1 the (1 - u)^2 term vanishes: both forms give the same permittivity.
  const MicrostripEffective atOne = microstripEffective(1.0f, h, t, 4.5f, kPi);
  const MicrostripEffective aboveOne =
      microstripEffective(std::nextafter(1.0f, 2.0f), h, t, 4.5f, kPi);
  EXPECT_NEAR(atOne.epsilonEff, aboveOne.epsilonEff, 1e-6);
  // 1 / (2 pi) lies between two single-precision ratios: the one below takes the
  // strip's own width, the one above the board's; the logarithms agree there to 1e-8.
  const double pi = kPi;
  const float above = static_cast<float>(0.5 / pi);
  ASSERT_GT(double{above}, 0.5 / pi);
  const float below = std::nextafter(above, 0.0f);
  const MicrostripEffective narrow = microstripEffective(below, h, t, 4.5f, kPi);
  EXPECT_EQ(narrow.widthLog, std::log(pi * below * h * 4.0 / t));
  const MicrostripEffective wide = microstripEffective(above, h, t, 4.5f, kPi);
  EXPECT_EQ(wide.widthLog, std::log(static_cast<double>(h) * 2.0 / t));
  EXPECT_NEAR(narrow.widthLog, wide.widthLog, 1e-7);
}

TEST(MicrostripEffective, FillingTermOnBoardsOfLowAndHighPermittivity) {
  // On an air board every filling term gives 1, so the permittivity of air
  // shows nothing of the term: boards of er 2.2 and 10.2 on the 62 mil height,
  // with narrow, boundary and wide strips of bare, 1 oz and 4 oz copper, do.
  // References evaluated in double from the formula, with the filling term and
  // the permittivity rounded to single precision where they are stored.
  const float h = 0.15748f;
  struct Row {
    float er;
    float u;
    float t;
    float fillingTerm;
    float epsilonEff;
  };
  const Row rows[] = {
      {2.2f, 0.1f, 0.0f, 0.0454545468f, 1.67398548f},
      {2.2f, 0.1f, 0.0142f, 0.0143739441f, 1.63668871f},
      {2.2f, 1.0f, 0.0f, 0.138675049f, 1.76641011f},
      {2.2f, 1.0f, 0.0142f, 0.128846496f, 1.75461578f},
      {2.2f, 3.0f, 0.0f, 0.223606795f, 1.86832821f},
      {2.2f, 3.0f, 0.0142f, 0.217932284f, 1.86151874f},
      {10.2f, 0.1f, 0.0f, 0.0454545468f, 6.16722155f},
      {10.2f, 0.1f, 0.0142f, 0.0143739441f, 5.88127995f},
      {10.2f, 1.0f, 0.0f, 0.138675049f, 6.87581015f},
      {10.2f, 1.0f, 0.0142f, 0.128846496f, 6.78538752f},
      {10.2f, 3.0f, 0.0f, 0.223606795f, 7.65718222f},
      {10.2f, 3.0f, 0.0142f, 0.217932284f, 7.60497665f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "er " << row.er << ", u " << row.u << ", t " << row.t);
    const MicrostripEffective effective = microstripEffective(row.u, h, row.t, row.er, kPi);
    EXPECT_FLOAT_EQ(effective.fillingTerm, row.fillingTerm);
    EXPECT_FLOAT_EQ(effective.epsilonEff, row.epsilonEff);
    // The same strip in air: 1 whatever the term.
    EXPECT_FLOAT_EQ(microstripEffective(row.u, h, row.t, 1.0f, kPi).epsilonEff, 1.0f);
  }
}

}  // namespace
}  // namespace kelovard
