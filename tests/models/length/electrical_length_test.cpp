#include "models/length/electrical_length.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/quoted.h"
#include "support/units.h"

namespace kelovard {
namespace {

using testing::kMil;
using testing::kPi;
using testing::matchesQuoted;

constexpr float kInch = 2.54f;

// Worked values are single-precision results quoted to 3-6 significant digits, so a
// value matches within one unit of its last quoted place (matchesQuoted); a wrong
// term, constant or rounding point of the open end moves its 6th digit or more.

// Stripline of a 10 mil, 1 oz board, er 4.5, with the width for 50 ohm, at 1 GHz.
constexpr float kStripB = 0.05436f;
constexpr float kStripW = 0.0179643f;
constexpr float kStripEr = 4.5f;
// Microstrip of a 62 mil board with the width ratio for 50 ohm.
constexpr float kMicroH = 0.15748f;
constexpr float kMicroU = 1.879942f;
constexpr float kMicroEeff = 3.38776f;

constexpr float kZ = 50.0f;
constexpr float kF = 1.0f;

// A length entered in surface units, as held in cm.
float toCm(float length, float surfaceUnitCm) {
  return static_cast<float>(double{length} * surfaceUnitCm);
}

TEST(OpenEnd, WorkedExtensionsAndCapacitances) {
  const StriplineOpenEnd strip = striplineOpenEndTerms(kStripB, kStripW, kStripEr, kF, kZ, kPi);
  EXPECT_TRUE(matchesQuoted(strip.x, "0.0119938"));
  EXPECT_TRUE(matchesQuoted(strip.theta, "0.00532868"));
  EXPECT_TRUE(matchesQuoted(strip.end.extensionCm, "0.00685039"));
  EXPECT_TRUE(matchesQuoted(strip.end.capacitancePf, "0.00959104"));
  const OpenEnd stripEnd = striplineOpenEndOf(kStripB, kStripW, kStripEr, kF, kZ, kPi);
  EXPECT_EQ(stripEnd.extensionCm, strip.end.extensionCm);
  EXPECT_EQ(stripEnd.capacitancePf, strip.end.capacitancePf);

  const OpenEnd micro = microstripOpenEndOf(kMicroH, kMicroU, kMicroEeff, kZ);
  EXPECT_TRUE(matchesQuoted(micro.extensionCm, "0.0611592"));
  EXPECT_TRUE(matchesQuoted(micro.capacitancePf, "0.0742954"));
}

TEST(LineLengthAndPhase, WorkedConversionsAndRoundTrips) {
  const float stripDl = striplineOpenEndOf(kStripB, kStripW, kStripEr, kF, kZ, kPi).extensionCm;
  const float microDl = microstripOpenEndOf(kMicroH, kMicroU, kMicroEeff, kZ).extensionCm;
  struct Row {
    const char* name;
    float permittivity;
    float extensionCm;  // 0 for a terminated line
    float surfaceUnitCm;
    float phaseDeg;      // given for the length result
    const char* length;  // in surface units
    float lengthGiven;   // in surface units, for the phase result
    const char* phase;
  };
  const Row rows[] = {
      {"stripline, er 4, cm", 4.0f, 0.0f, 1.0f, 90.0f, "3.750", 3.75f, "90.0"},
      {"stripline, er 4, inch", 4.0f, 0.0f, kInch, 90.0f, "1.476", 1.476378f, "90.0"},
      {"stripline, er 4, mil", 4.0f, 0.0f, kMil, 90.0f, "1476.378", 1476.378f, "90.0"},
      {"stripline, terminated", kStripEr, 0.0f, kMil, 90.0f, "1391.94", 1000.0f, "64.7"},
      {"stripline, open", kStripEr, stripDl, kMil, 90.0f, "1389.25", 1000.0f, "64.8"},
      {"microstrip, terminated", kMicroEeff, 0.0f, kMil, 90.0f, "1604.25", 1600.0f, "89.8"},
      {"microstrip, open", kMicroEeff, microDl, kMil, 90.0f, "1580.17", 1600.0f, "91.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const float length =
        lengthForPhase(row.phaseDeg, kF, row.permittivity, row.extensionCm, row.surfaceUnitCm);
    EXPECT_TRUE(matchesQuoted(length, row.length));
    const float lengthCm = toCm(row.lengthGiven, row.surfaceUnitCm);
    const float phase = phaseForLength(lengthCm, row.extensionCm, row.permittivity, kF);
    EXPECT_TRUE(matchesQuoted(phase, row.phase));
    // Feeding the computed phase back (3 then 2, or 1 then 0) gives the entered length
    // to single precision: a few float steps from the roundings on the way.
    const float back =
        lengthForPhase(phase, kF, row.permittivity, row.extensionCm, row.surfaceUnitCm);
    EXPECT_NEAR(back, row.lengthGiven, std::fabs(row.lengthGiven) * 4.8e-7);
  }
}

// Reference values below were evaluated independently in double, term by term
// in the order the formulas are written, and rounded to single precision where
// the program stores (x, dL and C; an entered length in cm; the length and phase
// results). They agree with the program to within four single-precision steps.

TEST(OpenEnd, StriplineExtensionAcrossBoardsAndFrequencies) {
  struct Row {
    const char* name;
    float b, w, er, f, z;
    float x;
    double theta;
    float extensionCm;
    float capacitancePf;
  };
  const Row rows[] = {
      {"62 mil 1 oz boards, 0.05 cm strip, er 4.5, 75 ohm, 10 GHz", 0.31852f, 0.05f, 4.5f, 10.0f,
       75.0f, 0.0702768564f, 0.312231833, 0.0322388336f, 0.0300911125f},
      {"1.6 mm boards, 0.0546 cm strip, er 2.2, 50 ohm, 5 GHz", 0.32356f, 0.0546f, 2.2f, 5.0f, 50.0f,
       0.0713888556f, 0.110884381, 0.0327644721f, 0.0320743918f},
      {"10 mil boards, 0.2 cm strip, er 10.2, 25 ohm, 0.1 GHz", 0.05436f, 0.2f, 10.2f, 0.1f, 25.0f,
       0.0119937519f, 0.000802257391, 0.011030416f, 0.0465013869f},
      {"b 10 cm, W 1 cm, er 4, 50 ohm, 1.5 GHz: theta just below pi / 2", 10.0f, 1.0f, 4.0f, 1.5f,
       50.0f, 2.20635605f, 1.38629436, 1.78736937f, 2.35932755f},
      {"b 10 cm, W 1 cm, er 4, 50 ohm, 2 GHz: theta past pi / 2", 10.0f, 1.0f, 4.0f, 2.0f, 50.0f,
       2.20635605f, 1.84839248, -1.11969674f, -1.47799969f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StriplineOpenEnd open = striplineOpenEndTerms(row.b, row.w, row.er, row.f, row.z, kPi);
    EXPECT_FLOAT_EQ(open.x, row.x);
    EXPECT_NEAR(open.theta, row.theta, 1e-8 * row.theta);
    EXPECT_FLOAT_EQ(open.end.extensionCm, row.extensionCm);
    EXPECT_FLOAT_EQ(open.end.capacitancePf, row.capacitancePf);
  }
}

TEST(LineLengthAndPhase, InchesAndCentimetres) {
  // The stripline open ends of the first two rows above, and the microstrip of
  // the 62 mil board.
  const float stripDl10GHz = 0.0322388336f;
  const float stripDl5GHz = 0.0327644721f;
  const float microDl = 0.0611592f;
  struct Row {
    const char* name;
    float surfaceUnitCm;
    float permittivity;
    float frequency;
    float extensionCm;
    float phaseDeg;
    float length;  // for the phase, surface units
    float lengthGiven;
    float phase;  // for the length given, degrees
  };
  const Row rows[] = {
      {"inch, terminated, er 4.5, 2.4 GHz", kInch, 4.5f, 2.4f, 0.0f, 45.0f, 0.289988011f, 1.0f,
       155.178833f},
      {"inch, open stripline end, er 4.5, 10 GHz", kInch, 4.5f, 10.0f, stripDl10GHz, 180.0f,
       0.265696049f, 0.5f, 331.49588f},
      {"cm, terminated, eeff 3.38776, 1 GHz", 1.0f, 3.38776f, 1.0f, 0.0f, 90.0f, 4.07478714f, 4.0f,
       88.3481674f},
      {"cm, open microstrip end, eeff 3.38776, 3 GHz", 1.0f, 3.38776f, 3.0f, microDl, 270.0f,
       4.01362801f, 12.5f, 832.316528f},
      {"cm, open stripline end, er 2.2, 5 GHz", 1.0f, 2.2f, 5.0f, stripDl5GHz, 30.0f,
       0.304335445f, 0.3f, 29.6141701f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(lengthForPhase(row.phaseDeg, row.frequency, row.permittivity, row.extensionCm,
                                   row.surfaceUnitCm),
                    row.length);
    EXPECT_FLOAT_EQ(phaseForLength(toCm(row.lengthGiven, row.surfaceUnitCm), row.extensionCm,
                                   row.permittivity, row.frequency),
                    row.phase);
  }
}

TEST(LineLengthAndPhase, QuarterWaveInCmIsExact) {
  // er 4 at 1 GHz: 90 deg is a quarter of 30 / 2 cm, and back; both are exact in binary.
  EXPECT_EQ(lengthForPhase(90.0f, 1.0f, 4.0f, 0.0f, 1.0f), 3.75f);
  EXPECT_EQ(phaseForLength(3.75f, 0.0f, 4.0f, 1.0f), 90.0f);
}

TEST(OpenEnd, SignsLeftUncorrected) {
  // Above f b sqrt(er) = 15 pi / (2 ln 2), about 34 GHz cm, theta passes pi / 2 and the
  // principal arc tangent makes the extension (and the capacitance) negative.
  const OpenEnd below = striplineOpenEndOf(10.0f, 1.0f, 4.0f, 1.5f, kZ, kPi);  // 30 GHz cm
  const OpenEnd above = striplineOpenEndOf(10.0f, 1.0f, 4.0f, 2.0f, kZ, kPi);  // 40 GHz cm
  EXPECT_GT(below.extensionCm, 0.0f);
  EXPECT_LT(above.extensionCm, 0.0f);
  EXPECT_LT(above.capacitancePf, 0.0f);
  // An open end longer than the electrical length of the phase gives a negative length.
  const float microDl = microstripOpenEndOf(kMicroH, kMicroU, kMicroEeff, kZ).extensionCm;
  EXPECT_LT(lengthForPhase(1.0f, kF, kMicroEeff, microDl, kMil), 0.0f);
}

TEST(OpenEnd, UndefinedInputsGiveNonFiniteResults) {
  // ZL = 0: the end capacitance divides by it.
  EXPECT_FALSE(
      std::isfinite(striplineOpenEndOf(kStripB, kStripW, kStripEr, kF, 0.0f, kPi).capacitancePf));
  EXPECT_FALSE(
      std::isfinite(microstripOpenEndOf(kMicroH, kMicroU, kMicroEeff, 0.0f).capacitancePf));
  // eeff = 0.258: the microstrip extension divides by eeff - 0.258.
  const OpenEnd pole = microstripOpenEndOf(kMicroH, kMicroU, 0.258f, kZ);
  EXPECT_FALSE(std::isfinite(pole.extensionCm));
  EXPECT_FALSE(std::isfinite(pole.capacitancePf));
  // A negative permittivity has no square root.
  const OpenEnd negative = striplineOpenEndOf(kStripB, kStripW, -4.5f, kF, kZ, kPi);
  EXPECT_TRUE(std::isnan(negative.extensionCm));
  EXPECT_TRUE(std::isnan(lengthForPhase(90.0f, kF, -4.5f, 0.0f, kMil)));
  EXPECT_TRUE(std::isnan(phaseForLength(2.54f, 0.0f, -4.5f, kF)));
}

}  // namespace
}  // namespace kelovard
