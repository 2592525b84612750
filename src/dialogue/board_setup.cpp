#include "dialogue/board_setup.h"

#include <cstddef>
#include <optional>

#include "console/forms.h"
#include "dialogue/units.h"

namespace kelovard {

namespace {
// Copper thickness of one ounce of copper per square foot, cm.
constexpr float kCopperCmPerOunce = 0.00356f;
}  // namespace

void setUpBoard(Session& session) {
  Console& console = session.console;
  RunState& state = session.state;
  LineGeometry& geometry = session.geometry;

  for (;;) {
    showUnitsTable(console);
    const std::optional<std::int16_t> code = console.readInteger(true);
    if (code && *code >= 0 && *code <= 4) {
      state.unitCode = *code;
      break;
    }
  }
  const UnitChoice& units = unitTable[static_cast<std::size_t>(state.unitCode)];
  state.thicknessUnitCm = units.thicknessUnitCm;
  state.surfaceUnitCm = units.surfaceUnitCm;

  showThicknessPrompt(console, thicknessUnitLabel(state.unitCode));
  state.thicknessEntry = console.readReal();
  geometry.substrateHeight =
      static_cast<float>(static_cast<double>(state.thicknessEntry) * state.thicknessUnitCm);

  showCopperWeightPrompt(console);
  state.copperWeight = console.readReal();
  geometry.copperThickness =
      static_cast<float>(static_cast<double>(state.copperWeight) * kCopperCmPerOunce);
  // A stripline lies between two boards of the entered thickness.
  state.groundSpacing = static_cast<float>(static_cast<double>(geometry.substrateHeight) * 2.0 +
                                           geometry.copperThickness);

  showPermittivityPrompt(console);
  geometry.epsilonR = console.readReal();
}

}  // namespace kelovard
