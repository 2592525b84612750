/*
 * Checks the text that fixedField and scientificField produce for a value, a width and a number of
 * decimals. The tables pin down a shared scheme: the value is first expanded to sixteen
 * significant digits, that expansion is rounded with halves going away from zero, and the result
 * is set flush right in the field. Text that does not fit, or a value that is not finite, fills
 * the field with asterisks. Many rows use floats widened to double, because their binary error
 * decides which way a half goes.
 */
#include "console/number_fields.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelovard {
namespace {

// One table row: the arguments of the call and the exact text expected, leading blanks included.
struct FieldCase {
  const char* name;
  double value;
  int width;
  int decimals;
  const char* expected;
};

void expectFixed(const std::vector<FieldCase>& cases) {
  for (const FieldCase& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string text = fixedField(row.value, row.width, row.decimals);
    EXPECT_EQ(text, row.expected);
    // Once the text matches, this also catches a row whose expected text was typed with the wrong
    // number of blanks.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(row.width));
  }
}

void expectScientific(const std::vector<FieldCase>& cases) {
  for (const FieldCase& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string text = scientificField(row.value, row.width, row.decimals);
    EXPECT_EQ(text, row.expected);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(row.width));
  }
}

// The float one step above and below a value, as a result stored in single
// precision and widened for display would be.
double floatAbove(float value) {
  // Both arguments are floats, so the step is one float step. With a double argument it would be a
  // double step, far too small to stand for a single-precision neighbour. Widening the result is
  // exact.
  return std::nextafter(value, std::numeric_limits<float>::infinity());
}
double floatBelow(float value) {
  return std::nextafter(value, -std::numeric_limits<float>::infinity());
}

TEST(FixedFieldTest, WorkedValuesOfTheResultLines) {
  // Fixed form writes no zero before the point, so 0.05 with two decimals needs three characters
  // and gets one blank in a field of four. 12.3 would need the five characters of "12.30" and
  // becomes asterisks. Decimals are padded with zeros, as in "1.50".
  expectFixed({
      {"half, w7 d3", 0.5, 7, 3, "   .500"},
      {"zero, w7 d3", 0.0, 7, 3, "   .000"},
      {"negative fills the field", -12.3456, 7, 3, "-12.346"},
      {"exact half rounds away", 0.0625, 7, 3, "   .063"},
      {"too long", 1234.5678, 7, 3, "*******"},
      {"0.05, w4 d2", 0.05, 4, 2, " .05"},
      {"1.5, w4 d2", 1.5, 4, 2, "1.50"},
      {"12.3, w4 d2 too long", 12.3, 4, 2, "****"},
      {"49.87, w6 d1", 49.87, 6, 1, "  49.9"},
      {"width line in inches, w7 d4", 0.1166, 7, 4, "  .1166"},
      {"ZL line, w8 d3", 50.0, 8, 3, "  50.000"},
      {"phase angle, w7 d1", 359.96, 7, 1, "  360.0"},
  });
}

// Rounding happens twice, and the first step matters: 2.675 is slightly below the half in binary,
// but its sixteen digits read 2.675000000000000, so it goes up to 2.68. With no decimals the point
// is still written. In the rows around -0.0625 the helpers look swapped because a step towards
// minus infinity makes a negative number larger in magnitude.
TEST(FixedFieldTest, HalvesGoAwayFromZeroOnTheSixteenDigitExpansion) {
  expectFixed({
      // Exact binary halves: printf's round-half-even would give .062 / .12.
      {"0.0625 exact half", 0.0625, 7, 3, "   .063"},
      {"-0.0625 exact half", -0.0625, 7, 3, "  -.063"},
      {"0.125 exact half, d2", 0.125, 7, 2, "    .13"},
      {"2.5 exact half, d0", 2.5, 4, 0, "  3."},
      {"-2.5 exact half, d0", -2.5, 4, 0, " -3."},
      // Doubles whose binary value lies just below the half but whose 16-digit
      // expansion reads exactly half: the expansion decides, so they go up.
      {"2.675 double", 2.675, 7, 2, "   2.68"},
      {"1.005 double", 1.005, 7, 2, "   1.01"},
      {"-1.005 double", -1.005, 7, 2, "  -1.01"},
      // One double step below 2.675 shows 2.674999999999999 and goes down.
      {"double below 2.675", std::nextafter(2.675, 0.0), 7, 2, "   2.67"},
      // A float whose short form is "2.675" is really 2.67499995...: down.
      {"2.675f", static_cast<double>(2.675F), 7, 2, "   2.67"},
      {"0.05f is 0.0500000007", static_cast<double>(0.05F), 4, 2, " .05"},
      {"49.87f is 49.8699989", static_cast<double>(49.87F), 6, 1, "  49.9"},
      // Floats on either side of an exact half.
      {"float above 0.0625", floatAbove(0.0625F), 7, 3, "   .063"},
      {"float below 0.0625", floatBelow(0.0625F), 7, 3, "   .062"},
      {"float above 1234.5, d0", floatAbove(1234.5F), 6, 0, " 1235."},
      {"float below 1234.5, d0", floatBelow(1234.5F), 6, 0, " 1234."},
      {"float above -0.0625", floatBelow(-0.0625F), 7, 3, "  -.063"},
      {"float below -0.0625 in magnitude", floatAbove(-0.0625F), 7, 3, "  -.062"},
  });
}

TEST(FixedFieldTest, CarryRunsIntoTheIntegerPart) {
  expectFixed({
      {"0.9995 to 1.000", 0.9995, 7, 3, "  1.000"},
      {"9.9996 to 10.000", 9.9996, 7, 3, " 10.000"},
      {"-9.9996 to -10.000", -9.9996, 7, 3, "-10.000"},
      {"99.96 to 100.0, w6 d1", 99.96, 6, 1, " 100.0"},
      {"999.9994 stays", 999.9994, 7, 3, "999.999"},
      // The carry makes the text one character longer than the field.
      {"999.9996 carries out of the field", 999.9996, 7, 3, "*******"},
      {"0.0005 to the first decimal place", 0.0005, 7, 3, "   .001"},
      {"0.00049 rounds to zero", 0.00049, 7, 3, "   .000"},
  });
}

// The sign follows the rounded digits, not the value: -0.0004 rounds to zero and loses its minus,
// while -0.0005 is a half, rounds away to -.001 and keeps it.
TEST(FixedFieldTest, ZeroShowsNoSign) {
  expectFixed({
      {"negative rounding to zero", -0.0004, 7, 3, "   .000"},
      {"negative zero", -0.0, 7, 3, "   .000"},
      {"tiny negative", -1e-300, 7, 3, "   .000"},
      {"smallest negative double", -std::numeric_limits<double>::denorm_min(), 7, 3, "   .000"},
      {"negative half of the last place keeps its sign", -0.0005, 7, 3, "  -.001"},
  });
}

// The minus sign, the point and the decimals all count towards the width. 0.5 with three decimals
// is ".500", four characters, so a field of three cannot hold it.
TEST(FixedFieldTest, TooLongOrNotFiniteGivesAsterisks) {
  expectFixed({
      {"fits exactly", 123.456, 7, 3, "123.456"},
      {"one character too many", 1234.567, 7, 3, "*******"},
      {"minus sign makes it too long", -123.456, 7, 3, "*******"},
      {"huge", 1e300, 7, 3, "*******"},
      {"largest double", std::numeric_limits<double>::max(), 8, 3, "********"},
      {"more decimals than the width holds", 0.5, 3, 3, "***"},
      {"infinity", std::numeric_limits<double>::infinity(), 7, 3, "*******"},
      {"minus infinity", -std::numeric_limits<double>::infinity(), 7, 3, "*******"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 6, 1, "******"},
  });
}

TEST(FixedFieldTest, DigitsBeyondSixteenSignificantAreZeros) {
  // 2^60 is 1152921504606846976. Its first sixteen digits round to 1152921504606847, and the three
  // places left before the point are filled with zeros instead of the true digits.
  expectFixed({
      // 2^60 has 19 digits; only the first 16 come from the value.
      {"2^60", 1152921504606846976.0, 24, 3, " 1152921504606847000.000"},
      {"many decimals of a short value", 0.1, 22, 20, " .10000000000000000000"},
  });
}

// Unlike the fixed form, this one always has a digit before the point, even for zero. Two decimals
// take eight characters, leaving room for a minus in a field of nine. Three decimals take all
// nine, so -1234.5 becomes asterisks.
TEST(ScientificFieldTest, WorkedValuesOfTheResultLines) {
  expectScientific({
      {"0.0123, w9 d2", 0.0123, 9, 2, " 1.23E-02"},
      {"-0.0123, w9 d2", -0.0123, 9, 2, "-1.23E-02"},
      {"zero", 0.0, 9, 2, " 0.00E+00"},
      {"1234.5 exact half, w9 d3", 1234.5, 9, 3, "1.235E+03"},
      {"-1234.5 needs ten characters", -1234.5, 9, 3, "*********"},
      {"carry to the next power", 0.99996, 9, 3, "1.000E+00"},
      {"conductor loss", static_cast<double>(6.57e-06F), 9, 2, " 6.57E-06"},
      {"dielectric loss", static_cast<double>(7.71e-05F), 9, 2, " 7.71E-05"},
      {"line length in mil", static_cast<double>(1234.0F), 9, 3, "1.234E+03"},
  });
}

// The half is judged on the scaled digits: 1234.5 with three decimals is 1.2345, an exact half,
// and becomes 1.235E+03, while the float just below it gives 1.234E+03.
TEST(ScientificFieldTest, HalvesGoAwayFromZeroOnTheSixteenDigitExpansion) {
  expectScientific({
      {"1234.5f exact half", static_cast<double>(1234.5F), 9, 3, "1.235E+03"},
      {"float above 1234.5", floatAbove(1234.5F), 9, 3, "1.235E+03"},
      {"float below 1234.5", floatBelow(1234.5F), 9, 3, "1.234E+03"},
      {"0.0625 exact half, d2", 0.0625, 9, 2, " 6.25E-02"},
      {"0.0625 exact half, d1", 0.0625, 9, 1, "  6.3E-02"},
      {"-0.0625 exact half, d1", -0.0625, 9, 1, " -6.3E-02"},
      // 1.005 is 1.00499999999999989... in binary; its 16 digits read 1.005.
      {"1.005 double", 1.005, 9, 2, " 1.01E+00"},
      {"-2.675 double", -2.675, 9, 2, "-2.68E+00"},
      // 9.995 is 9.99499999999999921...; its 16 digits read 9.994999999999999.
      {"9.995 double", 9.995, 9, 2, " 9.99E+00"},
      {"2.675f is 2.67499995", static_cast<double>(2.675F), 9, 2, " 2.67E+00"},
      {"0.0123f is 0.0122999996", static_cast<double>(0.0123F), 9, 2, " 1.23E-02"},
  });
}

// When rounding turns the leading digit into 10, the mantissa goes back to 1 and the exponent
// rises by one: 9.996 would read 10.00E+00 and is written 1.00E+01. With a negative exponent the
// rise brings it nearer to zero, from E-05 to E-04.
TEST(ScientificFieldTest, CarryRaisesTheExponent) {
  expectScientific({
      {"9.9999e-5 to 1.00E-04", 9.9999e-5, 9, 2, " 1.00E-04"},
      {"-9.9999e-5 to -1.00E-04", -9.9999e-5, 9, 2, "-1.00E-04"},
      {"9.996 to 1.00E+01", 9.996, 9, 2, " 1.00E+01"},
      {"9.994 stays", 9.994, 9, 2, " 9.99E+00"},
      {"0.99995 to 1.000E+00", 0.99995, 9, 3, "1.000E+00"},
      {"9.9996e9 to 1.000E+10", 9.9996e9, 9, 3, "1.000E+10"},
  });
}

// Exponents have at least two digits, which is enough for every finite float. With a third digit
// 1e100 takes nine characters at two decimals and just fits, but ten at three decimals and does
// not.
TEST(ScientificFieldTest, ExponentDigitsAndSignOfZero) {
  expectScientific({
      {"one", 1.0, 9, 2, " 1.00E+00"},
      {"tenth", 0.1, 9, 2, " 1.00E-01"},
      {"largest float", static_cast<double>(std::numeric_limits<float>::max()), 9, 2, " 3.40E+38"},
      {"smallest normal float", static_cast<double>(std::numeric_limits<float>::min()), 9, 2,
       " 1.18E-38"},
      {"smallest float", static_cast<double>(std::numeric_limits<float>::denorm_min()), 9, 2,
       " 1.40E-45"},
      {"negative zero", -0.0, 9, 2, " 0.00E+00"},
      {"zero, d3", 0.0, 9, 3, "0.000E+00"},
      // A double beyond E+99 takes a third exponent digit; the text grows.
      {"1e100 just fits", 1e100, 9, 2, "1.00E+100"},
      {"1e100 too long", 1e100, 9, 3, "*********"},
      {"1e-100 in a wider field", 1e-100, 11, 3, " 1.000E-100"},
      {"smallest double", std::numeric_limits<double>::denorm_min(), 10, 2, " 4.94E-324"},
  });
}

// The sign alone decides between the first two rows: "1.500E+00" fills the nine places, and a
// minus would make ten. Infinities and not-a-number fill the field the same way, whatever its
// width.
TEST(ScientificFieldTest, TooLongOrNotFiniteGivesAsterisks) {
  expectScientific({
      {"positive fills w9 d3", 1.5, 9, 3, "1.500E+00"},
      {"negative needs one more", -1.5, 9, 3, "*********"},
      {"negative fits w9 d2", -1.5, 9, 2, "-1.50E+00"},
      {"field narrower than the form", 1.5, 5, 2, "*****"},
      {"infinity", std::numeric_limits<double>::infinity(), 9, 2, "*********"},
      {"minus infinity", -std::numeric_limits<double>::infinity(), 9, 2, "*********"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 9, 2, "*********"},
  });
}

}  // namespace
}  // namespace kelovard
