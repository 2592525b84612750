#include "dialogue/board_setup.h"

#include <cstddef>
#include <optional>

#include "console/forms.h"
#include "dialogue/units.h"
#include "requests/board.h"

namespace kelovard {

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
  const UnitFactors& units = unitFactors[static_cast<std::size_t>(state.unitCode)];
  state.thicknessUnitCm = units.thicknessUnitCm;
  state.surfaceUnitCm = units.surfaceUnitCm;

  showThicknessPrompt(console, thicknessUnitLabel(state.unitCode));
  state.thicknessEntry = console.readReal();
  showCopperWeightPrompt(console);
  state.copperWeight = console.readReal();
  showPermittivityPrompt(console);
  const float epsilonR = console.readReal();

  const Board board = boardOf(static_cast<LineKind>(state.lineKind),
                              {state.unitCode, state.thicknessEntry, state.copperWeight, epsilonR});
  geometry.substrateHeight = board.substrateHeightCm;
  geometry.copperThickness = board.copperThicknessCm;
  state.groundSpacing = board.groundSpacingCm;
  geometry.epsilonR = board.epsilonR;
}

}  // namespace kelovard
