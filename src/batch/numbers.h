#pragma once
// Numbers in and out of a table cell, without the locale.

#include <optional>
#include <string>
#include <string_view>

namespace kelovard {

/// The text without the spaces and tabs around it.
std::string_view trimBlanks(std::string_view text);

/// Why a cell is not a number.
enum class NumberProblem { none, notANumber, outOfRange };

/// A cell read as a number: `value` when `problem` is none.
struct CellNumber {
  float value;
  NumberProblem problem;
};

/// A cell as a plain decimal number (std::from_chars: an optional minus, digits
/// with an optional point, an optional exponent), read to the nearest float, the
/// value the dialogue holds for the same text. The whole cell must be the number;
/// infinities, NaN and values that float cannot hold (overflow or underflow to
/// zero) are refused.
CellNumber readNumberCell(std::string_view text);

/// A cell read as a double, for the double-precision models.
struct PreciseCellNumber {
  double value;
  NumberProblem problem;
};

/// The same reading as readNumberCell, to the nearest double.
PreciseCellNumber readPreciseCell(std::string_view text);

/// The shortest decimal that reads back as exactly `value`.
std::string shortestText(float value);
std::string shortestText(double value);

/// `value` rounded to `digits` significant digits, trailing zeros dropped, in
/// exponent form only beyond 1e-5 to 1e15 ("50", "116.56", "0.0012346").
std::string significantText(double value, int digits);

/// A result as the dialogue's field shows it, blanks trimmed; where the field
/// is too narrow (asterisks) the full value, since a table cell has no width.
std::string shownText(const std::string& field, float value);

/// `text` (a number that readNumberCell reads) written as a JSON number: as it
/// stands where JSON allows it, otherwise the shortest text of its float.
std::string jsonNumber(std::string_view text);

}  // namespace kelovard
