#pragma once
// Entry fields: what one typed answer line reads as.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace kelovard {

/// Characters of an answer line that an integer field holds.
inline constexpr std::size_t kIntegerFieldWidth = 6;
/// Characters of an answer line that a real field holds.
inline constexpr std::size_t kRealFieldWidth = 10;

/// Reads one input line and keeps only its first `width` characters (the rest of
/// the line is consumed and dropped, so any line length takes bounded memory).
/// A line feed ends the line; a carriage return right before it, or right before
/// the end of the input, belongs to the line end. A last line without a line end
/// is still a line. Returns nullopt only when the input has ended before any
/// character of a new line.
std::optional<std::string> readFieldLine(std::istream& in, std::size_t width);

/// Integer field contents: spaces and tabs ignored, a comma ends the field,
/// nothing at all reads 0; otherwise an optional sign and decimal digits with a
/// value from -32768 to 32767. nullopt when it cannot be read.
std::optional<std::int16_t> parseIntegerField(std::string_view field);

/// Real field contents: as the integer field, then an optional sign, digits with
/// at most one decimal point, and an optional exponent (E or D in either case with
/// an optionally signed whole number, or a sign directly followed by a whole
/// number). Converted to the nearest single-precision value; a value beyond the
/// single-precision range cannot be read, a tiny one reads as the nearest value
/// (possibly 0). nullopt when it cannot be read.
std::optional<float> parseRealField(std::string_view field);

}  // namespace kelovard
