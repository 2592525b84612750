#include "models/attenuation/microstrip_loss.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/quoted.h"
#include "support/units.h"

namespace kelovard {
namespace {

using testing::expectQuoted;
using testing::kPi;
using testing::matchesQuoted;

// Worked values are single-precision results quoted to 6-7 significant digits, so a
// value matches within one unit of its last quoted place (matchesQuoted). A wrong
// order of operations or a missed rounding to single precision moves the 6th-7th
// digit and is caught; a wrong term or constant moves far more.
// Rows leave out (nullptr) what the worked table does not quote.

// Board of the worked rows: h = 0.1575 cm, t = 0.00356 cm (1 oz), ZL = 50 ohm, 1 GHz.
constexpr float kH = 0.1575f;
constexpr float kT = 0.00356f;
constexpr float kZ = 50.0f;
constexpr float kF = 1.0f;

// The stored strip width W = u h of a width ratio on this board.
float widthOf(float widthRatio) {
  return static_cast<float>(double{widthRatio} * kH);
}

TEST(MicrostripCopperSurface, RoughnessFactorAndSurfaceResistance) {
  struct Row {
    bool electroplated;
    float frequencyGHz;
    const char* x;
    const char* k;
    const char* rs;
  };
  const Row rows[] = {
      {false, 1.0f, "0.08382814", "1.017962", "0.008533388"},
      {true, 1.0f, "1.134977", "1.334322", "0.01118537"},
      // Electroplated: the quadratic's top, 0.9875 + 0.368^2 / 0.22, near 8.69 GHz.
      {true, 8.69f, nullptr, "1.603064", nullptr},
      // Beyond its top the electroplated factor keeps its largest value.
      {true, 8.7f, "3.345454", "1.603064", nullptr},
      {true, 60.0f, "3.345454", "1.603064", nullptr},
      {true, 100.0f, "3.345454", "1.603064", nullptr},
      // Rolled foil is still on the rising side at 100 GHz.
      {false, 100.0f, nullptr, "1.257338", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << (row.electroplated ? "electroplated" : "rolled") << " at "
                                      << row.frequencyGHz << " GHz");
    const CopperSurface copper = copperSurfaceOf(row.electroplated, row.frequencyGHz, kPi);
    EXPECT_EQ(copper.roughnessCm, row.electroplated ? 2.41e-4f : 1.78e-5f);
    expectQuoted("x", copper.x, row.x);
    expectQuoted("K", copper.roughnessFactor, row.k);
    expectQuoted("Rs", copper.surfaceResistanceOhm, row.rs);
  }
}

TEST(MicrostripCopperSurface, ElectroplatedLossKeepsRisingBeyondTheTopOfTheFit) {
  // The quadratic fit would pass 0 near 59.36 GHz and turn the loss negative; held
  // at its top, the factor stays 1.603064 and the loss grows as the root of f.
  float previous = 0.0f;
  for (const float f : {5.0f, 8.0f, 8.69f, 9.0f, 20.0f, 59.0f, 60.0f, 200.0f}) {
    SCOPED_TRACE(::testing::Message() << f << " GHz");
    const CopperSurface copper = copperSurfaceOf(true, f, kPi);
    EXPECT_LE(copper.roughnessFactor, 1.603065f);
    EXPECT_GT(copper.surfaceResistanceOhm, 0.0f);
    const float loss =
        microstripConductorLossDb(true, 1.9f, 1.94931f, widthOf(1.9f), kH, kT, kZ, f, 1.0f, kPi);
    EXPECT_GT(loss, previous);
    previous = loss;
  }
  // Exactly at the top the factor is the fit's largest value: x stored as the top.
  EXPECT_EQ(copperSurfaceOf(true, 60.0f, kPi).x,
            static_cast<float>(static_cast<double>(0.368f) / (2 * static_cast<double>(0.055f))));
  // At low frequency the factor of both kinds tends to 0.9875, slightly below 1.
  for (const bool electroplated : {false, true}) {
    EXPECT_NEAR(copperSurfaceOf(electroplated, 1e-9f, kPi).roughnessFactor, 0.9875, 1e-4);
  }
}

TEST(MicrostripConductorLoss, WorkedRowsWithIntermediates) {
  struct Row {
    float u;
    float ue;
    bool electroplated;
    MicrostripLossForm form;
    const char* a;
    const char* b;
    const char* logWidth;  // ln(4 pi W / t), narrow strip
    const char* c;         // wide strip
    const char* d;         // wide strip
    const char* alphaDbPerCm;
  };
  using enum MicrostripLossForm;
  const Row rows[] = {
      {0.1f, 0.1451304f, false, narrow, "0.001493406", "17.67279", "4.018104", nullptr, nullptr,
       "0.02568492"},
      {0.1f, 0.1451304f, true, narrow, nullptr, "17.67279", "4.018104", nullptr, nullptr,
       "0.03366721"},
      {1.9f, 1.94931f, false, middle, "0.001140241", "2.241326", nullptr, nullptr, nullptr,
       "0.002555652"},
      {1.9f, 1.94931f, true, middle, nullptr, "2.241326", nullptr, nullptr, nullptr, "0.003349891"},
      // u exactly 2 is middle, although ue = 2.04931 lies above 2.
      {2.0f, 2.04931f, false, middle, "0.00110287", "2.180753", nullptr, nullptr, nullptr,
       "0.002405086"},
      {2.0f, 2.04931f, true, middle, nullptr, "2.180753", nullptr, nullptr, nullptr, "0.003152533"},
      {2.5f, 2.54931f, false, wide, "0.000887974", "1.94917", nullptr, "2.214655", "5.129232",
       "0.002031802"},
      {2.5f, 2.54931f, true, wide, nullptr, "1.94917", nullptr, "2.214655", "5.129232",
       "0.002663241"},
      // u = 0.15 is narrow, although ue = 0.198777 lies above 1 / (2 pi).
      {0.15f, 0.198777f, false, narrow, nullptr, nullptr, nullptr, nullptr, nullptr, "0.01992248"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "u = " << row.u << ", " << (row.electroplated ? "electroplated" : "rolled"));
    const MicrostripLoss loss =
        microstripLoss(row.electroplated, row.u, row.ue, widthOf(row.u), kH, kT, kZ, kF, 1.0f, kPi);
    EXPECT_EQ(loss.form, row.form);
    expectQuoted("A", loss.a, row.a);
    expectQuoted("B", loss.b, row.b);
    expectQuoted("ln(4 pi W / t)", loss.logWidth, row.logWidth);
    expectQuoted("c", loss.c, row.c);
    expectQuoted("D", loss.d, row.d);
    expectQuoted("alpha", loss.alphaDb, row.alphaDbPerCm);
    EXPECT_EQ(microstripConductorLossDb(row.electroplated, row.u, row.ue, widthOf(row.u), kH, kT,
                                        kZ, kF, 1.0f, kPi),
              loss.alphaDb);
  }
}

TEST(MicrostripConductorLoss, FormFollowsThePlainWidthRatio) {
  // 1 / (2 pi) with the held pi lies between two single-precision ratios: the
  // nearest one, 0.15915495, is just above it.
  const float aboveLimit = 0.15915495f;
  ASSERT_GT(double{aboveLimit}, 0.5 / double{kPi});
  const float belowLimit = std::nextafter(aboveLimit, 0.0f);
  ASSERT_LT(double{belowLimit}, 0.5 / double{kPi});
  struct Row {
    float u;
    MicrostripLossForm form;
  };
  using enum MicrostripLossForm;
  const Row rows[] = {
      {std::nextafter(belowLimit, 0.0f), narrow},
      {belowLimit, narrow},
      {aboveLimit, middle},
      {2.0f, middle},  // equality falls to the narrower formula
      {std::nextafter(2.0f, 3.0f), wide},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "u = " << row.u);
    EXPECT_EQ(microstripLossForm(row.u, kPi), row.form);
    // The corrected ratio, here put on the far side of both limits, does not choose.
    for (const float ue : {0.01f, 5.0f}) {
      EXPECT_EQ(microstripLoss(false, row.u, ue, widthOf(row.u), kH, kT, kZ, kF, 1.0f, kPi).form,
                row.form);
    }
  }
}

TEST(MicrostripConductorLoss, SurfaceUnitScalesTheResultOnly) {
  // Per inch (2.54 cm) and per mil (0.00254 cm): the dB/cm value times the factor,
  // within the two single-precision roundings of the two results.
  const float ratios[] = {0.1f, 1.9f, 2.5f};  // narrow, middle, wide
  const float units[] = {2.54f, 0.00254f};
  for (const float u : ratios) {
    const float perCm =
        microstripConductorLossDb(false, u, u, widthOf(u), kH, kT, kZ, kF, 1.0f, kPi);
    for (const float unit : units) {
      SCOPED_TRACE(::testing::Message() << "u = " << u << ", unit = " << unit << " cm");
      const float perUnit =
          microstripConductorLossDb(false, u, u, widthOf(u), kH, kT, kZ, kF, unit, kPi);
      const double expected = double{perCm} * unit;
      EXPECT_NEAR(perUnit, expected, expected * 2.5e-7);
    }
  }
}

TEST(MicrostripConductorLoss, UndefinedInputsGiveNonFiniteResults) {
  struct Row {
    const char* name;
    float u;
    float widthCm;
    float heightCm;
    float thicknessCm;
    float impedanceOhm;
    float frequencyGHz;
  };
  const Row rows[] = {
      {"t = 0, narrow: ln(4 pi W / t) infinite", 0.1f, widthOf(0.1f), kH, 0.0f, kZ, kF},
      {"t = 0, middle: ln(2h / t) infinite", 1.9f, widthOf(1.9f), kH, 0.0f, kZ, kF},
      {"t = 0, wide", 2.5f, widthOf(2.5f), kH, 0.0f, kZ, kF},
      {"W = 0, narrow: ln(4 pi W / t) minus infinite", 0.1f, 0.0f, kH, kT, kZ, kF},
      {"h = 0, middle", 1.9f, widthOf(1.9f), 0.0f, kT, kZ, kF},
      {"h = 0, wide", 2.5f, widthOf(2.5f), 0.0f, kT, kZ, kF},
      {"ZL = 0, middle", 1.9f, widthOf(1.9f), kH, kT, 0.0f, kF},
      {"negative frequency, narrow", 0.1f, widthOf(0.1f), kH, kT, kZ, -1.0f},
      {"negative frequency, wide", 2.5f, widthOf(2.5f), kH, kT, kZ, -1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const bool electroplated : {false, true}) {
      const float alpha =
          microstripConductorLossDb(electroplated, row.u, row.u, row.widthCm, row.heightCm,
                                    row.thicknessCm, row.impedanceOhm, row.frequencyGHz, 1.0f, kPi);
      EXPECT_FALSE(std::isfinite(alpha)) << alpha;
    }
  }
}

}  // namespace
}  // namespace kelovard
