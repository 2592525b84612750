/*
 * Tests the two steps that turn a typed answer into a number: readFieldLine cuts one line to a
 * fixed width, and parseIntegerField or parseRealField interprets what is left. The helpers
 * integerAnswer and realAnswer chain both steps as for a typed answer, while other tests call a
 * parser directly with text longer than a field. An empty optional means end of input from the
 * reader but an unreadable or out-of-range answer from a parser, so the helpers add a test failure
 * when no line was there. Real results are compared exactly, since each text has one nearest
 * float.
 */
#include "console/entry_fields.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kelovard {
namespace {

using namespace std::string_literals;

// Every line readFieldLine gives for the whole input, up to the first nullopt.
std::vector<std::string> allLines(const std::string& input, std::size_t width) {
  std::istringstream in(input);
  std::vector<std::string> lines;
  for (;;) {
    std::optional<std::string> line = readFieldLine(in, width);
    if (!line) {
      return lines;
    }
    lines.push_back(*line);
    // Each line uses up at least one character of the input, so this count is out of reach for a
    // correct reader. The check keeps one that never reports the end from looping forever.
    if (lines.size() > input.size() + 1) {
      ADD_FAILURE() << "more lines than the input can hold";
      return lines;
    }
  }
}

// An answer as typed: the first line of `input` through its field, then parsed.
std::optional<std::int16_t> integerAnswer(const std::string& input) {
  std::istringstream in(input);
  const std::optional<std::string> field = readFieldLine(in, kIntegerFieldWidth);
  if (!field) {
    // Without this failure a missing line would look like a refused answer, as both return
    // nullopt, and a row expecting nullopt would pass for the wrong reason.
    ADD_FAILURE() << "no line in the input";
    return std::nullopt;
  }
  return parseIntegerField(*field);
}

std::optional<float> realAnswer(const std::string& input) {
  std::istringstream in(input);
  const std::optional<std::string> field = readFieldLine(in, kRealFieldWidth);
  if (!field) {
    ADD_FAILURE() << "no line in the input";
    return std::nullopt;
  }
  return parseRealField(*field);
}

// A line of `length` copies of '7' and then "\n5\n", made in small chunks as it
// is read, so the test itself never holds the long line.
class LongLineBuffer : public std::streambuf {
 public:
  explicit LongLineBuffer(std::size_t length) : remaining_(length) {}

 protected:
  // Supplies the next piece once the previous one is used up. For 5,000,000 characters that is
  // 1220 full chunks of 4096 and one of 2880, then the three-character tail, then end of input.
  int_type underflow() override {
    if (remaining_ > 0) {
      const std::size_t count = remaining_ < chunk_.size() ? remaining_ : chunk_.size();
      chunk_.fill('7');
      // Counted down before the chunk is handed out, so the call after the last chunk falls
      // through to the tail.
      remaining_ -= count;
      setg(chunk_.data(), chunk_.data(), chunk_.data() + count);
      return traits_type::to_int_type(chunk_[0]);
    }
    if (!tailGiven_) {
      tailGiven_ = true;
      tail_ = {'\n', '5', '\n'};
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
      return traits_type::to_int_type(tail_[0]);
    }
    return traits_type::eof();
  }

 private:
  std::size_t remaining_;
  bool tailGiven_ = false;
  std::array<char, 4096> chunk_{};
  std::array<char, 3> tail_{};
};

// Input, field width and the lines expected from reading until the end. No lines at all and one
// empty line are different results.
struct LinesCase {
  const char* name;
  std::string input;
  std::size_t width;
  std::vector<std::string> expected;
};

TEST(ReadFieldLineTest, LineEndsAndEndOfInput) {
  // The width limits what is returned, not what is consumed: "0000012" at width 6 gives "000001"
  // and the next read starts at "5". A CR belongs to the line end only directly before LF or the
  // end of input, so "12\r\r\n" keeps its first CR. In "123456\rX" the CR is simply the seventh
  // character and is dropped with the X. Even width 0 uses up a whole line per call.
  const std::vector<LinesCase> cases = {
      {"no input at all", "", 6, {}},
      {"one empty line", "\n", 6, {""}},
      {"two empty lines", "\n\n", 6, {"", ""}},
      {"line feed", "12\n", 6, {"12"}},
      {"last line without a line end", "12\n34", 6, {"12", "34"}},
      {"CR LF", "12\r\n34\r\n", 6, {"12", "34"}},
      {"empty CR LF lines", "\r\n\r\n", 6, {"", ""}},
      {"CR right before the end of input", "12\r", 6, {"12"}},
      {"lone CR at the end of input", "\r", 6, {""}},
      {"CR inside a line is a character", "1\r2\n", 6, {"1\r2"}},
      {"CR before a CR LF", "12\r\r\n", 6, {"12\r"}},
      {"CR LF right after a full field", "123456\r\n7\n", 6, {"123456", "7"}},
      {"CR LF after the field is dropped", "1234567\r\n8\n", 6, {"123456", "8"}},
      {"CR as the seventh character", "123456\rX\n9", 6, {"123456", "9"}},
      {"tabs and spaces are kept for the parser", "\t1 \n", 6, {"\t1 "}},
      {"rest of the line dropped", "0000012\n5\n", 6, {"000001", "5"}},
      {"real field of ten", "0.000000001\n", 10, {"0.00000000"}},
      {"width zero", "abc\n\n", 0, {"", ""}},
  };
  for (const LinesCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(allLines(row.input, row.width), row.expected);
  }
}

TEST(ReadFieldLineTest, EndOfInputIsReportedAgainAfterTheLastLine) {
  std::istringstream in("7");
  // The text ends without a line feed, yet still counts as a line. Only the following reads give
  // nullopt, and repeating them changes nothing.
  EXPECT_EQ(readFieldLine(in, kIntegerFieldWidth), std::optional<std::string>("7"));
  EXPECT_EQ(readFieldLine(in, kIntegerFieldWidth), std::nullopt);
  EXPECT_EQ(readFieldLine(in, kIntegerFieldWidth), std::nullopt);
}

TEST(ReadFieldLineTest, VeryLongLineKeepsOnlyTheField) {
  // Five million characters: a reader that stored the line before cutting it
  // would keep that storage in the returned text's capacity or fail to reach
  // the next line intact.
  LongLineBuffer buffer(5'000'000);
  std::istream in(&buffer);
  const std::optional<std::string> first = readFieldLine(in, kRealFieldWidth);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, "7777777777");
  EXPECT_LT(first->capacity(), 1000U);
  // Reaching "5" shows that the first call consumed the rest of the long line together with its
  // line feed.
  EXPECT_EQ(readFieldLine(in, kRealFieldWidth), std::optional<std::string>("5"));
  EXPECT_EQ(readFieldLine(in, kRealFieldWidth), std::nullopt);
}

struct IntegerCase {
  std::string input;
  std::optional<std::int16_t> expected;
};

// Blanks and tabs are skipped wherever they stand, a comma ends the answer, and an answer with
// nothing before that end is 0. A sign with no digit after it is refused.
TEST(IntegerFieldTest, TypedAnswers) {
  // The field is cut to six characters before parsing, which decides several rows. "0000012"
  // becomes "000001", so 1, while "1234567" becomes "123456", which is above 32767 and refused.
  // "-32768" just fits. From "12\r\r\n" the field keeps one CR, which the parser does not accept
  // as a blank.
  const std::vector<IntegerCase> cases = {
      {"  12\n", 12},
      {"1 2\n", 12},
      {"\n", 0},
      {"      \n", 0},
      {"\t7\t\n", 7},
      {"+5\n", 5},
      {"-3\n", -3},
      {"- 3\n", -3},
      {"-0\n", 0},
      {"5,9\n", 5},
      {",5\n", 0},
      {"0000012\n", 1},
      {"12\r\n", 12},
      {"12\r", 12},
      {"32767\n", 32767},
      {"-32768\n", -32768},
      {"1234567\n", std::nullopt},
      {"40000\n", std::nullopt},
      {"32768\n", std::nullopt},
      {"-32769\n", std::nullopt},
      {"3.5\n", std::nullopt},
      {"1x\n", std::nullopt},
      {"5-\n", std::nullopt},
      {"+\n", std::nullopt},
      {"-\n", std::nullopt},
      {"+-1\n", std::nullopt},
      {"1e2\n", std::nullopt},
      {"1\r2\n", std::nullopt},
      {"12\r\r\n", std::nullopt},
  };
  for (const IntegerCase& row : cases) {
    SCOPED_TRACE("answer \"" + row.input + "\"");
    EXPECT_EQ(integerAnswer(row.input), row.expected);
  }
}

// Calls the parser without the width cut, so the digits can exceed any integer type. Size is
// judged by value, not by length: leading zeros are harmless, and "1 2 3 4 5 6 7 8 9 0" is read as
// 1234567890 and refused, not wrapped into 16 bits.
TEST(IntegerFieldTest, LongFieldTextNeverOverflows) {
  const std::vector<std::pair<std::string_view, std::optional<std::int16_t>>> cases = {
      {"99999999999999999999999", std::nullopt}, {"-99999999999999999999999", std::nullopt},
      {"-0000000000000032768", -32768},          {"0000000000000032767", 32767},
      {"1 2 3 4 5 6 7 8 9 0", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(parseIntegerField(text), expected);
  }
}

struct RealCase {
  std::string input;
  std::optional<float> expected;
};

// With throughLine the text passes through the ten-character field first, as a typed answer does.
// Without it the parser sees the full text, which rows longer than ten characters need.
void expectReals(const std::vector<RealCase>& cases, bool throughLine) {
  for (const RealCase& row : cases) {
    SCOPED_TRACE("answer \"" + row.input + "\"");
    const std::optional<float> value =
        throughLine ? realAnswer(row.input) : parseRealField(row.input);
    EXPECT_EQ(value.has_value(), row.expected.has_value());
    // Read the values only when both exist; a mismatch has already been reported above. Zeros
    // compare equal whatever their sign, so a row expecting 0.0F also accepts negative zero.
    if (value && row.expected) {
      // Exact: the nearest float is one definite value.
      EXPECT_EQ(*value, *row.expected);
    }
  }
}

// D works like E as the exponent letter, and a sign directly after the digits starts an exponent
// too: "1.5-3" is 1.5 times 10 to the power -3, so 0.0015. A comma ends the answer, making "1,5e3"
// 1. "0.000000001" has eleven characters, so its only nonzero digit is cut off and the result is
// 0. Words such as "inf" and "nan" and hexadecimal forms are refused, although common library
// conversions accept them.
TEST(RealFieldTest, TypedAnswers) {
  expectReals(
      {
          {"62\n", 62.0F},
          {".5\n", 0.5F},
          {"5.\n", 5.0F},
          {"1.5E3\n", 1500.0F},
          {"1.5e3\n", 1500.0F},
          {"1.5d3\n", 1500.0F},
          {"1.5D3\n", 1500.0F},
          {"1.5E+3\n", 1500.0F},
          {"1.5+3\n", 1500.0F},
          {"1.5-3\n", 0.0015F},
          {"15E-1\n", 1.5F},
          {"2,5\n", 2.0F},
          {"\n", 0.0F},
          {"   \n", 0.0F},
          {"0.000000001\n", 0.0F},
          {"+2.5\n", 2.5F},
          {"-.25\n", -0.25F},
          {" 4 . 5 \n", 4.5F},
          {"1.5 E 3\n", 1500.0F},
          {"\t4.5\r\n", 4.5F},
          {"0.1\n", 0.1F},
          {"0.02\n", 0.02F},
          {"4.5\r", 4.5F},
          {"abc\n", std::nullopt},
          {".\n", std::nullopt},
          {"+\n", std::nullopt},
          {"-\n", std::nullopt},
          {"-.\n", std::nullopt},
          {"1E\n", std::nullopt},
          {"1.5E+\n", std::nullopt},
          {"1.5-\n", std::nullopt},
          {"E5\n", std::nullopt},
          {"1..5\n", std::nullopt},
          {"1.5.3\n", std::nullopt},
          {"1E5.5\n", std::nullopt},
          {"1E+-5\n", std::nullopt},
          {"1+-5\n", std::nullopt},
          {"1EE5\n", std::nullopt},
          {"1E5E5\n", std::nullopt},
          {"++1\n", std::nullopt},
          {"inf\n", std::nullopt},
          {"-inf\n", std::nullopt},
          {"nan\n", std::nullopt},
          {"infinity\n", std::nullopt},
          {"0x1p3\n", std::nullopt},
          {"1,5e3\n", 1.0F},
          {"4.5\r7\n", std::nullopt},
      },
      true);
}

// The digits must be rounded once, straight to single precision. 16777219 lies halfway between
// 16777218 and 16777220 and goes to the latter, whose last binary digit is even.
TEST(RealFieldTest, NearestSinglePrecisionValue) {
  expectReals(
      {
          // 2^24 + 1 lies halfway between two floats: ties go to the even one.
          {"16777217", 16777216.0F},
          {"16777219", 16777220.0F},
          {"1.1", 1.1F},
          {"3.14159265", 3.14159265F},
          // Just above the halfway point between 1 and the next float. Through
          // a double it would first become the halfway point itself and then
          // round to even, 1.0; the nearest float is the one above.
          {"1.0000000596046447753906251", 1.00000012F},
          {"1.0000000596046447753906249", 1.0F},
      },
      false);
}

// The two ends of the range differ: a value too large is refused, a value too small becomes 0.
TEST(RealFieldTest, RangeOfSinglePrecision) {
  const float largest = std::numeric_limits<float>::max();
  const float smallest = std::numeric_limits<float>::denorm_min();
  // The smallest float is about 1.4E-45, and half of it about 7.006E-46. So 7.1E-46 rounds up to
  // it and 7E-46 down to 0. Mantissa and exponent count together: "0.01E41" is 1E39 and refused,
  // "100E-47" is 1E-45 and rounds to the smallest float. A zero mantissa gives 0 whatever the
  // exponent.
  expectReals(
      {
          {"3.4E38\n", 3.4e38F},       {"-3.4E38\n", -3.4e38F},   {"3.5E38\n", std::nullopt},
          {"1E39\n", std::nullopt},    {"-1E39\n", std::nullopt}, {"1E400\n", std::nullopt},
          {"0.01E41\n", std::nullopt}, {"1E-38\n", 1e-38F},       {"1.4E-45\n", smallest},
          {"7.1E-46\n", smallest},     {"7E-46\n", 0.0F},         {"1E-46\n", 0.0F},
          {"-1E-46\n", 0.0F},          {"1D-50\n", 0.0F},         {"1E-400\n", 0.0F},
          {"1000E-50\n", 0.0F},        {"100E-47\n", smallest},   {"0E99\n", 0.0F},
          {"0E999999\n", 0.0F},
      },
      true);
  // The halfway point above the largest float is near 3.40282357E38, between the second and third
  // rows. The twenty-digit exponents fit no built-in integer, yet must still count as huge or
  // tiny. In the last two rows the exponent alone misleads: 1E-20 times 1E58 is 1E38, in range,
  // and 1E20 times 1E-66 is 1E-46, which rounds to 0.
  expectReals(
      {
          // Up to half a step above the largest float still rounds to it.
          {"3.4028235E38", largest},
          {"3.40282356E38", largest},
          {"3.4028236E38", std::nullopt},
          {"1E99999999999999999999", std::nullopt},
          {"1E-99999999999999999999", 0.0F},
          {"0.00000000000000000001E58", 1e38F},
          {"100000000000000000000E-66", 0.0F},
      },
      false);
}

}  // namespace
}  // namespace kelovard
