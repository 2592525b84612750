#include "requests/board.h"

#include <cstddef>

namespace kelovard {

Board boardOf(LineKind kind, const BoardAnswers& answers) {
  const UnitFactors& units = unitFactors[static_cast<std::size_t>(answers.unitCode)];
  Board board{};
  board.kind = kind;
  board.surfaceUnitCm = units.surfaceUnitCm;
  board.substrateHeightCm =
      static_cast<float>(static_cast<double>(answers.thicknessEntry) * units.thicknessUnitCm);
  board.copperThicknessCm =
      static_cast<float>(static_cast<double>(answers.copperWeightOz) * kCopperCmPerOunce);
  board.groundSpacingCm = static_cast<float>(static_cast<double>(board.substrateHeightCm) * 2.0 +
                                             board.copperThicknessCm);
  board.epsilonR = answers.epsilonR;
  board.pi = kProgramPi;
  return board;
}

}  // namespace kelovard
