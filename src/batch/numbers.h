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

/// The shortest decimal that reads back as exactly `value`.
std::string shortestText(float value);

/// A result as the dialogue's field shows it, blanks trimmed; where the field
/// is too narrow (asterisks) the full value, since a table cell has no width.
std::string shownText(const std::string& field, float value);

/// `text` (a number that readNumberCell reads) written as a JSON number: as it
/// stands where JSON allows it, otherwise the shortest text of its float.
std::string jsonNumber(std::string_view text);

}  // namespace kelovard
