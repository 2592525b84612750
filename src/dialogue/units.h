#pragma once
// Units of the strip width and line length (surface units) and of the board thickness.

#include <array>
#include <cstdint>
#include <string_view>

namespace kelovard {

/// One row of the unit table.
struct UnitChoice {
  std::string_view surfaceLabel;  ///< three characters, trailing space included
  float surfaceUnitCm;            ///< cm per surface unit
  float thicknessUnitCm;          ///< cm per board-thickness unit
};

/// Indexed by the unit code 0 to 4: mil surfaces on a mil board, inch or cm
/// surfaces on a mil board, mm or cm surfaces on a mm board.
inline constexpr std::array<UnitChoice, 5> unitTable{{
    {"mil", 0.00254f, 0.00254f},
    {"in.", 2.54f, 0.00254f},
    {"cm ", 1.0f, 0.00254f},
    {"mm ", 0.1f, 0.1f},
    {"cm ", 1.0f, 0.1f},
}};

/// Three-character label of the surface unit of `unitCode` (0 to 4).
std::string_view surfaceUnitLabel(std::int16_t unitCode);

/// Label of the board-thickness unit: "mil" for codes 0 to 2, "mm " for 3 and 4.
std::string_view thicknessUnitLabel(std::int16_t unitCode);

}  // namespace kelovard
