#include "models/impedance/stripline.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/quoted.h"
#include "support/units.h"

namespace kelovard {
namespace {

using testing::cmToMil;
using testing::kMil;
using testing::kPi;
using testing::matchesQuoted;
using testing::milToCm;

// 10 mil boards either side of a 1 oz strip, er 4.5: t = 0.00356 cm, b = 0.05436 cm,
// each value rounded to single precision as the set-up stores it.
struct Board {
  float t = static_cast<float>(1.0 * static_cast<double>(0.00356f));
  float h = static_cast<float>(10.0 * static_cast<double>(kMil));
  float b = static_cast<float>(static_cast<double>(h) * 2.0 + t);
  float er = 4.5f;
};

TEST(StriplineThicknessCorrection, DependsOnTheBoardAlone) {
  const Board board;
  EXPECT_TRUE(matchesQuoted(board.b, "0.05436"));
  EXPECT_TRUE(matchesQuoted(striplineThicknessCorrection(board.t, board.b, kPi), "0.0049698"));
  // The analysis of any width stores the same correction.
  for (float mil : {0.0f, 7.1f, 200.0f}) {
    EXPECT_EQ(
        striplineImpedanceOf(milToCm(mil), board.er, board.b, board.t, kPi).thicknessCorrectionCm,
        static_cast<float>(striplineThicknessCorrection(board.t, board.b, kPi)));
  }
}

TEST(StriplineSynthesis, WorkedWidths) {
  const Board board;
  struct Row {
    float impedance;
    const char* zeroThicknessWidth;
    const char* width;
    const char* widthMil;
  };
  const Row rows[] = {
      {25.0f, "0.0675041", "0.0625343", "24.6"},
      {50.0f, "0.0229341", "0.0179643", "7.1"},
      {75.0f, "0.0091830", "0.0042132", "1.7"},
      // Too high for the board: the correction outweighs W' and the width is negative.
      {100.0f, "0.0037741", "-0.0011957", "-0.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.impedance);
    const StriplineWidth found = striplineWidthFor(row.impedance, board.er, board.b, board.t, kPi);
    EXPECT_TRUE(matchesQuoted(found.zeroThicknessWidthCm, row.zeroThicknessWidth));
    EXPECT_TRUE(matchesQuoted(found.widthCm, row.width));
    EXPECT_TRUE(matchesQuoted(cmToMil(found.widthCm), row.widthMil));
  }
}

TEST(StriplineAnalysis, WorkedImpedances) {
  const Board board;
  struct Row {
    float widthMil;
    const char* x;  // not quoted for every row
    const char* impedance;
  };
  const Row rows[] = {
      // A zero width is finite: the correction alone gives the strip a width.
      {0.0f, "10.22168", "92.23816"},
      {5.0f, "2.874957", "56.95771"},
      {10.0f, "1.672713", "42.78063"},
      {20.0f, "0.910887", "28.77284"},
      // The width found for 50 ohm, as entered in full and as shown.
      {7.0726f, nullptr, "49.9997"},
      {7.1f, nullptr, "49.920"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.widthMil);
    const StriplineImpedance result =
        striplineImpedanceOf(milToCm(row.widthMil), board.er, board.b, board.t, kPi);
    if (row.x != nullptr) {
      EXPECT_TRUE(matchesQuoted(result.spacingRatio, row.x));
    }
    EXPECT_TRUE(matchesQuoted(result.impedanceOhm, row.impedance));
  }
}

TEST(StriplineModels, UndefinedInputsGiveNoNumberRatherThanATrap) {
  const Board board;
  // Target of 0 ohm: E - 1 = 0.
  EXPECT_FALSE(std::isfinite(striplineWidthFor(0.0f, board.er, board.b, board.t, kPi).widthCm));
  // No copper: the correction takes the logarithm of 0.
  EXPECT_FALSE(std::isfinite(striplineThicknessCorrection(0.0f, board.b, kPi)));
  // A width of -dW divides by zero.
  const float minusCorrection =
      -static_cast<float>(striplineThicknessCorrection(board.t, board.b, kPi));
  EXPECT_FALSE(std::isfinite(
      striplineImpedanceOf(minusCorrection, board.er, board.b, board.t, kPi).impedanceOhm));
  // A negative permittivity takes a square root of a negative number.
  EXPECT_FALSE(std::isfinite(
      striplineImpedanceOf(milToCm(5.0f), -1.0f, board.b, board.t, kPi).impedanceOhm));
}

}  // namespace
}  // namespace kelovard
