#pragma once
// The fixed screens of the dialogue and the set-up.

#include <string_view>

#include "console/console.h"

namespace kelovard {

/// Program name and byline, then an empty line.
void showBanner(Console& console);
/// "Stripline (1) or Microstrip (2) ? "
void showLineKindPrompt(Console& console);
/// The framed name of the line kind ("STRIPLINE", "MICROSTRIP"), 58 columns wide.
void showLineKindBox(Console& console, std::string_view lineKindName);
/// The four-line table of surface and thickness units, ending in its prompt.
void showUnitsTable(Console& console);
/// An empty line, then the board-thickness prompt with the thickness label.
void showThicknessPrompt(Console& console, std::string_view thicknessLabel);
void showCopperWeightPrompt(Console& console);
void showPermittivityPrompt(Console& console);
/// Width for given ZL (1) or ZL for given width (2).
void showDesignModeQuestion(Console& console);
/// "     ZL/Ω= "
void showImpedancePrompt(Console& console);
/// The six-line main menu, ending in its prompt.
void showMainMenu(Console& console);
/// The line-length case table: terminated or open line, length or phase asked.
void showCaseTable(Console& console);
/// Shown in place of the result lines of a request whose numbers are not finite.
void showNoValidResult(Console& console);

}  // namespace kelovard
