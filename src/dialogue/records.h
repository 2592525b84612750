#pragma once
// The two records that hold the whole state of a run.

#include <cstdint>

namespace kelovard {

/// Line kinds of `RunState::lineKind`.
inline constexpr std::int16_t kStriplineKind = 1;
inline constexpr std::int16_t kMicrostripKind = 2;

/// Board and line quantities that the microstrip models share with the rest.
/// Lengths in cm. `widthRatio`, `epsilonEff` and `effWidthRatio` describe the
/// current microstrip only.
struct LineGeometry {
  float pi = 0.0f;               ///< the program's pi, 3.1415925 (bits 40490FDA)
  float widthRatio = 0.0f;       ///< u = W / h
  float substrateHeight = 0.0f;  ///< h, cm
  float copperThickness = 0.0f;  ///< t, cm
  float epsilonR = 0.0f;         ///< relative permittivity of the board
  float epsilonEff = 0.0f;       ///< effective permittivity of the microstrip
  float effWidthRatio = 0.0f;    ///< thickness-corrected width ratio

  bool operator==(const LineGeometry&) const = default;
};

/// Everything else a run keeps: answers, unit factors, the current line, the held
/// frequency and loss tangent, and the last results.
struct RunState {
  std::int16_t lineKind = 0;      ///< 1 stripline, 2 microstrip
  std::int16_t unitCode = 0;      ///< row of the unit table, 0 to 4
  float surfaceUnitCm = 0.0f;     ///< cm per surface unit
  float thicknessUnitCm = 0.0f;   ///< cm per board-thickness unit
  float thicknessEntry = 0.0f;    ///< board thickness as entered, thickness units
  float copperWeight = 0.0f;      ///< ounces per square foot
  float groundSpacing = 0.0f;     ///< b = 2h + t, cm
  std::int16_t designMode = 0;    ///< 2 analysis, anything else synthesis
  float impedance = 0.0f;         ///< ohm
  float widthCm = 0.0f;           ///< strip width, cm
  float widthEntry = 0.0f;        ///< strip width in surface units
  std::int16_t menuChoice = 0;    ///< last main-menu answer
  float frequencyGHz = 0.0f;      ///< held for the whole run
  float lossTangent = 0.0f;       ///< held for the whole run
  std::int16_t copperKind = 0;    ///< 2 electroplated, otherwise rolled
  float alphaConductor = 0.0f;    ///< dB per surface unit
  float alphaDielectric = 0.0f;   ///< dB per surface unit
  float alphaTotal = 0.0f;        ///< dB per surface unit
  std::int16_t caseCode = 0;      ///< line-end and direction of the length request
  float phaseDeg = 0.0f;          ///< degrees
  float lineLength = 0.0f;        ///< cm after entry, surface units as a result
  float endExtensionCm = 0.0f;    ///< open-end extension, cm
  float endCapacitancePf = 0.0f;  ///< open-end capacitance, pF

  bool operator==(const RunState&) const = default;
};

}  // namespace kelovard
