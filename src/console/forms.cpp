#include "console/forms.h"

#include <string>

namespace kelovard {

namespace {

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Box-drawing characters of the IBM PC console, written as UTF-8; one column each.
constexpr std::string_view kDoubleDownRight = "\u2554";      // ╔
constexpr std::string_view kDoubleDownLeft = "\u2557";       // ╗
constexpr std::string_view kDoubleUpRight = "\u255A";        // ╚
constexpr std::string_view kDoubleUpLeft = "\u255D";         // ╝
constexpr std::string_view kDoubleVertical = "\u2551";       // ║
constexpr std::string_view kDoubleHorizontal = "\u2550";     // ═
constexpr std::string_view kVertical = "\u2502";             // │
constexpr std::string_view kVerticalSingleCross = "\u256A";  // ╪
constexpr std::string_view kVerticalLeftDouble = "\u2561";   // ╡

}  // namespace

void showBanner(Console& console) {
  console.writeLine("     Program KeloVard to compute printed-circuit line parameters");
  console.writeLine("                      Stripline and microstrip design aid");
  console.writeLine("");
}

void showLineKindPrompt(Console& console) {
  console.writePrompt("Stripline (1) or Microstrip (2) ? ");
}

void showLineKindBox(Console& console, std::string_view lineKindName) {
  const std::string rule = repeat(kDoubleHorizontal, 56);
  console.writeLine(std::string(kDoubleDownRight) + rule + std::string(kDoubleDownLeft));
  // The name starts in the 25th column and the frame closes in the 58th.
  std::string middle = std::string(23, ' ') + std::string(lineKindName);
  middle.resize(56, ' ');
  console.writeLine(std::string(kDoubleVertical) + middle + std::string(kDoubleVertical));
  console.writeLine(std::string(kDoubleUpRight) + rule + std::string(kDoubleUpLeft));
}

void showUnitsTable(Console& console) {
  const std::string bar(kVertical);
  console.writeLine("Select units: Surface dimensions =" + bar + " mil" + bar + " in." + bar +
                    " mm " + bar + " cm " + bar);
  const std::string cell = std::string(kVerticalSingleCross) + repeat(kDoubleHorizontal, 4);
  console.writeLine(std::string(14, ' ') + repeat(kDoubleHorizontal, 20) + repeat(cell, 4) +
                    std::string(kVerticalLeftDouble));
  console.writeLine(std::string(14, ' ') + "Board thickness= mil" + bar + " RET" + bar + "  1 " +
                    bar + "  - " + bar + "  2 " + bar);
  console.writePrompt(std::string(31, ' ') + "mm " + bar + "  - " + bar + "  - " + bar + "  3 " +
                      bar + "  4 " + bar + "   ? ");
}

void showThicknessPrompt(Console& console, std::string_view thicknessLabel) {
  console.writeLine("");
  console.writePrompt("     PC board (single) dielectric thickness /" +
                      std::string(thicknessLabel) + "= ");
}

void showCopperWeightPrompt(Console& console) {
  console.writePrompt("     Copper weight, oz/in.= ");
}

void showPermittivityPrompt(Console& console) {
  console.writePrompt("     Board rel.epsilon = ");
}

void showDesignModeQuestion(Console& console) {
  console.writeLine("Do you want");
  console.writeLine("     (1) width for given ZL");
  console.writePrompt("     (2) ZL for given width ? ");
}

void showImpedancePrompt(Console& console) {
  console.writePrompt("     ZL/\u03A9= ");
}

void showMainMenu(Console& console) {
  console.writeLine("Do you want");
  console.writeLine("     (1) attenuation");
  console.writeLine("     (2) line length");
  console.writeLine("     (3) new ZL/width");
  console.writeLine("     (4) start fresh");
  console.writePrompt("     (5) or quit    ? ");
}

void showCaseTable(Console& console) {
  // Built once: the table is shown on every line-length request.
  static const std::string bar(kVertical);
  static const std::string title = "Select case: Line is " + bar + "term.  open";
  static const std::string rule = std::string(13, ' ') + repeat(kDoubleHorizontal, 8) +
                                  std::string(kVerticalSingleCross) + repeat(kDoubleHorizontal, 11);
  static const std::string lengthRow = std::string(13, ' ') + "Length? " + bar + " RET    2";
  static const std::string phaseRow =
      std::string(13, ' ') + "Phase?  " + bar + "  1     3        ? ";
  console.writeLine("");
  console.writeLine(title);
  console.writeLine(rule);
  console.writeLine(lengthRow);
  console.writePrompt(phaseRow);
}

void showNoValidResult(Console& console) {
  console.writeLine("     No valid result for these values.");
}

}  // namespace kelovard
