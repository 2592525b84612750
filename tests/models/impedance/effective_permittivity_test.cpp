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

TEST(MicrostripEffective, AirBoardHasPermittivityOne) {
  for (float u : {0.1f, 1.0f, 3.0f}) {
    for (float t : {0.0f, 0.00356f, 0.0142f}) {
      EXPECT_FLOAT_EQ(microstripEffective(u, 0.15748f, t, 1.0f, kPi).epsilonEff, 1.0f);
    }
  }
}

}  // namespace
}  // namespace kelovard
