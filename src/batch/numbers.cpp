#include "batch/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace kelovard {

std::string_view trimBlanks(std::string_view text) {
  // By hand: find_first_not_of searches its set anew for every character.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

CellNumber readNumberCell(std::string_view text) {
  float value = 0.0f;
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && ptr == end) return {0.0f, NumberProblem::outOfRange};
  if (ec != std::errc() || ptr != end || text.empty()) return {0.0f, NumberProblem::notANumber};
  // from_chars also reads "inf" and "nan": no plain number.
  if (!std::isfinite(value)) return {0.0f, NumberProblem::notANumber};
  return {value, NumberProblem::none};
}

PreciseCellNumber readPreciseCell(std::string_view text) {
  double value = 0.0;
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && ptr == end) return {0.0, NumberProblem::outOfRange};
  if (ec != std::errc() || ptr != end || text.empty()) return {0.0, NumberProblem::notANumber};
  if (!std::isfinite(value)) return {0.0, NumberProblem::notANumber};
  return {value, NumberProblem::none};
}

std::string shortestText(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string significantText(double value, int digits) {
  // %g-style rounding, but in plain notation wherever a table reader expects it:
  // the scientific form of to_chars gives the rounded digits and the exponent,
  // and the shortest form of that rounded value writes it out.
  std::array<char, 48> buffer{};
  const auto rounded = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::scientific, digits - 1);
  double back = 0.0;
  std::from_chars(buffer.data(), rounded.ptr, back);
  const double magnitude = std::fabs(back);
  if (back != 0.0 && (magnitude < 1e-5 || magnitude >= 1e15)) {
    const auto general = std::to_chars(buffer.data(), buffer.data() + buffer.size(), back,
                                       std::chars_format::general, digits);
    return std::string(buffer.data(), general.ptr);
  }
  const auto fixed =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), back, std::chars_format::fixed);
  return std::string(buffer.data(), fixed.ptr);
}

std::string shortestText(float value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string shownText(const std::string& field, float value) {
  if (field.find('*') != std::string::npos) return shortestText(value);
  return std::string(trimBlanks(field));
}

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integerStart = i;
  const std::size_t integerDigits = digits();
  if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

}  // namespace

std::string jsonNumber(std::string_view text) {
  if (isJsonNumber(text)) return std::string(text);
  // The dialogue writes no zero before the point: ".500", "-.25".
  const bool negative = !text.empty() && text[0] == '-';
  if (text.size() > (negative ? 1u : 0u) && text[negative ? 1 : 0] == '.') {
    std::string withZero(text);
    withZero.insert(negative ? 1 : 0, 1, '0');
    if (isJsonNumber(withZero)) return withZero;
  }
  return shortestText(readNumberCell(text).value);
}

}  // namespace kelovard
