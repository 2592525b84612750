// Fuzzes the entry fields: how the input splits into answer lines, and what
// the integer and the real field read each line as. Every outcome is checked
// against the field rules written out a second time here, independently of
// the code under test, with std::from_chars<float> as the reference for the
// value of a real.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/entry_fields.h"

namespace {

using kelovard::kIntegerFieldWidth;
using kelovard::kRealFieldWidth;

// The field as C++ string-literal text, so a report shows every byte.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out + "\"";
}

[[noreturn]] void fail(std::string_view what, std::string_view field) {
  std::cerr << "entry fields: " << what << " for the field " << shown(field) << '\n';
  std::abort();
}

// The answer lines of the input: a line feed ends a line, one carriage return
// right before it (or right before the end of the input) belongs to the line
// end, and a last line without a line end still counts.
std::vector<std::string> answerLines(std::string_view input) {
  std::vector<std::string> lines;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

// What a field says: blanks (spaces, tabs) dropped, a comma ends it.
std::string significant(std::string_view field) {
  std::string text;
  for (const char c : field.substr(0, field.find(','))) {
    if (c != ' ' && c != '\t') text += c;
  }
  return text;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The integer field: nothing reads 0; else an optional sign and digits, with a
// value of 16 bits.
std::optional<long> expectedInteger(std::string_view field) {
  const std::string text = significant(field);
  if (text.empty()) return 0;
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (!allDigits(digits)) return std::nullopt;
  long magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  const long value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) return std::nullopt;
  return value;
}

// What a real field must read as.
struct ExpectedReal {
  enum Kind { unreadable, value, tiny } kind;
  float number;   // for `value`
  bool negative;  // for `tiny`
};

// The real field: an optional sign, digits with at most one point, and an
// optional exponent (E or D in either case with an optionally signed whole
// number, or a sign right before a whole number), written out as the text
// std::from_chars reads: no leading plus, "e" for the exponent.
ExpectedReal expectedReal(std::string_view field) {
  constexpr ExpectedReal kUnreadable{ExpectedReal::unreadable, 0.0F, false};
  const std::string text = significant(field);
  if (text.empty()) return {ExpectedReal::value, 0.0F, false};
  std::string_view rest = text;
  const bool negative = rest.front() == '-';
  if (rest.front() == '+' || rest.front() == '-') rest.remove_prefix(1);

  const std::size_t mantissaLength = std::min(rest.find_first_not_of("0123456789."), rest.size());
  const std::string_view mantissa = rest.substr(0, mantissaLength);
  rest.remove_prefix(mantissaLength);
  if (std::count(mantissa.begin(), mantissa.end(), '.') > 1) return kUnreadable;
  if (mantissa.find_first_of("0123456789") == std::string_view::npos) return kUnreadable;

  bool negativeExponent = false;
  std::string_view exponentDigits = "0";
  if (!rest.empty()) {
    const bool letter = std::string_view("EeDd").find(rest.front()) != std::string_view::npos;
    if (letter) rest.remove_prefix(1);
    const bool sign = !rest.empty() && (rest.front() == '+' || rest.front() == '-');
    if (!letter && !sign) return kUnreadable;
    if (sign) {
      negativeExponent = rest.front() == '-';
      rest.remove_prefix(1);
    }
    if (!allDigits(rest)) return kUnreadable;
    exponentDigits = rest;
  }

  std::string number(mantissa);
  number += negativeExponent ? "e-" : "e";
  number += exponentDigits;
  float magnitude = 0.0F;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
  if (end != number.data() + number.size()) fail("from_chars stopped early on " + number, field);
  if (error == std::errc{}) return {ExpectedReal::value, negative ? -magnitude : magnitude, false};
  if (error != std::errc::result_out_of_range) fail("from_chars failed on " + number, field);

  // Out of range: huge or tiny, by the power of ten of the first significant
  // digit (the field holds 10 characters, so the exponent fits a long).
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) fail("a zero out of range", field);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  long power = first < point ? static_cast<long>(point - first) - 1
                             : static_cast<long>(point) - static_cast<long>(first);
  long exponent = 0;
  std::from_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(), exponent);
  power += negativeExponent ? -exponent : exponent;
  // Beyond the largest float (3.4E38) cannot be read; below half the smallest
  // (1.4E-45) reads as the nearest value. Anything between is in range.
  if (power >= 38) return kUnreadable;
  if (power <= -46) return {ExpectedReal::tiny, 0.0F, negative};
  fail("from_chars out of range within the float range on " + number, field);
}

void checkInteger(std::string_view field, std::optional<std::int16_t> got) {
  const std::optional<long> expected = expectedInteger(field);
  if (got && !expected) fail("an unreadable integer accepted", field);
  if (!got && expected) fail("a readable integer rejected", field);
  if (got && *got != *expected) fail("an integer read as " + std::to_string(*got), field);
}

void checkReal(std::string_view field, std::optional<float> got) {
  const ExpectedReal expected = expectedReal(field);
  if (!got) {
    if (expected.kind != ExpectedReal::unreadable) fail("a readable real rejected", field);
    return;
  }
  if (!std::isfinite(*got)) fail("a real read as a non-finite value", field);
  switch (expected.kind) {
    case ExpectedReal::unreadable: fail("an unreadable real accepted", field);
    case ExpectedReal::value:
      if (*got != expected.number || std::signbit(*got) != std::signbit(expected.number)) {
        fail("a real read as " + std::to_string(*got) + ", not " + std::to_string(expected.number), field);
      }
      return;
    case ExpectedReal::tiny:
      if (std::fabs(*got) > std::numeric_limits<float>::denorm_min() ||
          (*got != 0.0F && std::signbit(*got) != expected.negative)) {
        fail("a tiny real read as " + std::to_string(*got), field);
      }
      return;
  }
}

// What the console's integer and real questions read from one input.
struct Answer {
  std::optional<std::int16_t> integer;
  std::optional<float> real;
};

Answer consoleAnswer(const std::string& input) {
  Answer answer;
  std::ostringstream out;
  std::ostringstream err;
  {
    std::istringstream in(input);
    kelovard::Console console(in, out, err);
    answer.integer = console.readInteger(true);
  }
  {
    std::istringstream in(input);
    kelovard::Console console(in, out, err);
    try {
      answer.real = console.readReal();
    } catch (const kelovard::RunEnded&) {
      answer.real = std::nullopt;
    }
  }
  return answer;
}

bool sameReal(std::optional<float> a, std::optional<float> b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return *a == *b && std::signbit(*a) == std::signbit(*b);
}

// A line of the same field but another tail: the tail is never empty, holds no
// line end and differs from the old one in its first character.
std::string otherTail(std::string_view field, std::string_view tail) {
  std::string line(field);
  line += (!tail.empty() && tail.front() == '7') ? '8' : '7';
  line.append(tail.rbegin(), tail.rend());
  line += "-1E99,x\t";
  return line + '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = answerLines(input);

  // The line reader gives the same lines, each cut to its field, and then
  // reports the end of the input.
  for (const std::size_t width : {kIntegerFieldWidth, kRealFieldWidth}) {
    std::istringstream in(input);
    for (const std::string& line : lines) {
      const std::optional<std::string> field = kelovard::readFieldLine(in, width);
      if (!field) fail("the input ended early", line);
      if (*field != std::string_view(line).substr(0, width)) fail("read the field " + shown(*field), line);
    }
    if (kelovard::readFieldLine(in, width)) fail("a line after the last one", input);
  }

  for (const std::string& line : lines) {
    const std::string_view integerField = std::string_view(line).substr(0, kIntegerFieldWidth);
    const std::string_view realField = std::string_view(line).substr(0, kRealFieldWidth);
    checkInteger(integerField, kelovard::parseIntegerField(integerField));
    checkReal(realField, kelovard::parseRealField(realField));

    // The console reads the same through its questions, and what follows the
    // field on the line never changes the answer.
    // (A carriage return that ends the line was not its line end: it stays.)
    const Answer answer = consoleAnswer(line + (line.ends_with('\r') ? "\r\n" : "\n"));
    if (answer.integer != kelovard::parseIntegerField(integerField)) fail("the console read another integer", line);
    if (!sameReal(answer.real, kelovard::parseRealField(realField))) fail("the console read another real", line);
    if (line.size() > kIntegerFieldWidth) {
      const Answer other = consoleAnswer(otherTail(integerField, std::string_view(line).substr(kIntegerFieldWidth)));
      if (other.integer != answer.integer) fail("the text after the integer field counted", line);
    }
    if (line.size() > kRealFieldWidth) {
      const Answer other = consoleAnswer(otherTail(realField, std::string_view(line).substr(kRealFieldWidth)));
      if (!sameReal(other.real, answer.real)) fail("the text after the real field counted", line);
    }
  }
  return 0;
}
