#include "models/attenuation/dielectric_loss.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/quoted.h"
#include "support/units.h"

namespace kelovard {
namespace {

using testing::kMil;
using testing::matchesQuoted;

// Worked values are single-precision results quoted to 3-6 significant digits, so a
// value matches within one unit of its last quoted place (matchesQuoted); a wrong
// constant, term or unit factor moves it far more.
TEST(DielectricLoss, WorkedValues) {
  struct Row {
    const char* name;
    bool microstrip;
    float epsilonEff;  // microstrip only
    float epsilonR;
    float lossTangent;
    float frequencyGHz;
    float surfaceUnitCm;
    const char* alphaDb;
  };
  const Row rows[] = {
      {"stripline, dB/cm", false, 0.0f, 4.5f, 0.02f, 1.0f, 1.0f, "0.038608"},
      {"stripline, dB/mil", false, 0.0f, 4.5f, 0.02f, 1.0f, kMil, "0.000098064"},
      {"microstrip, dB/cm", true, 3.39075f, 4.5f, 0.02f, 1.0f, 1.0f, "0.030381"},
      // The 62 mil, 50 ohm microstrip in mil units, shown as 7.71E-05.
      {"microstrip, dB/mil", true, 3.38776f, 4.5f, 0.02f, 1.0f, kMil, "7.71e-5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const float alpha =
        row.microstrip ? microstripDielectricLossDb(row.epsilonEff, row.epsilonR, row.lossTangent,
                                                    row.frequencyGHz, row.surfaceUnitCm)
                       : striplineDielectricLossDb(row.epsilonR, row.lossTangent, row.frequencyGHz,
                                                   row.surfaceUnitCm);
    EXPECT_TRUE(matchesQuoted(alpha, row.alphaDb));
  }
}

TEST(DielectricLoss, ScalesWithFrequencyAndSurfaceUnit) {
  // The loss is proportional to f and to the unit factor: within the two
  // single-precision roundings of the two results.
  const double stripline = striplineDielectricLossDb(4.5f, 0.02f, 1.0f, 1.0f);
  const double microstrip = microstripDielectricLossDb(3.39075f, 4.5f, 0.02f, 1.0f, 1.0f);
  for (const float unit : {2.54f, kMil}) {
    SCOPED_TRACE(::testing::Message() << "unit = " << unit << " cm");
    EXPECT_NEAR(striplineDielectricLossDb(4.5f, 0.02f, 10.0f, unit), stripline * 10 * unit,
                stripline * 10 * unit * 2.5e-7);
    EXPECT_NEAR(microstripDielectricLossDb(3.39075f, 4.5f, 0.02f, 10.0f, unit),
                microstrip * 10 * unit, microstrip * 10 * unit * 2.5e-7);
  }
}

TEST(DielectricLoss, LossTangentZeroGivesNoLoss) {
  EXPECT_EQ(striplineDielectricLossDb(4.5f, 0.0f, 1.0f, kMil), 0.0f);
  EXPECT_EQ(microstripDielectricLossDb(3.39075f, 4.5f, 0.0f, 1.0f, kMil), 0.0f);
}

TEST(DielectricLoss, UndefinedInputsGiveNonFiniteResults) {
  // er = 1 gives eeff = 1: the microstrip filling factor is 0 / 0.
  EXPECT_TRUE(std::isnan(microstripDielectricLossDb(1.0f, 1.0f, 0.02f, 1.0f, 1.0f)));
  // A negative permittivity has no square root.
  EXPECT_TRUE(std::isnan(striplineDielectricLossDb(-4.5f, 0.02f, 1.0f, 1.0f)));
  EXPECT_TRUE(std::isnan(microstripDielectricLossDb(-3.39075f, 4.5f, 0.02f, 1.0f, 1.0f)));
}

}  // namespace
}  // namespace kelovard
