#include "models/length/length_request.h"

#include <optional>
#include <string>

#include "console/forms.h"
#include "console/number_fields.h"
#include "dialogue/units.h"
#include "models/finite.h"
#include "models/length/electrical_length.h"

namespace kelovard {

namespace {

// Case codes of the table: the line end, and which of length and phase is given.
constexpr std::int16_t kTerminatedPhaseGiven = 0;
constexpr std::int16_t kTerminatedLengthGiven = 1;
constexpr std::int16_t kOpenPhaseGiven = 2;
constexpr std::int16_t kOpenLengthGiven = 3;

// Asks until a code of the table is given: one outside it would leave the
// request nothing sound to compute from.
std::int16_t askCase(Console& console) {
  for (;;) {
    showCaseTable(console);
    const std::int16_t code = *console.readInteger(false);
    if (code >= kTerminatedPhaseGiven && code <= kOpenLengthGiven) return code;
  }
}

// mil and mm lengths run to thousands of units: scientific; inches and cm fixed.
std::string lengthField(float length, std::int16_t unitCode) {
  if (unitCode == 0 || unitCode == 3) return scientificField(length, 9, 3);
  return fixedField(length, 7, 3);
}

}  // namespace

void striplineOpenEnd(Session& session) {
  const LineGeometry& g = session.geometry;
  RunState& s = session.state;
  const OpenEnd end =
      striplineOpenEndOf(s.groundSpacing, s.widthCm, g.epsilonR, s.frequencyGHz, s.impedance, g.pi);
  s.endExtensionCm = end.extensionCm;
  s.endCapacitancePf = end.capacitancePf;
}

void microstripOpenEnd(Session& session) {
  const LineGeometry& g = session.geometry;
  RunState& s = session.state;
  const OpenEnd end =
      microstripOpenEndOf(g.substrateHeight, g.widthRatio, g.epsilonEff, s.impedance);
  s.endExtensionCm = end.extensionCm;
  s.endCapacitancePf = end.capacitancePf;
}

bool convertLengthAndPhase(Session& session) {
  Console& console = session.console;
  const LineGeometry& g = session.geometry;
  RunState& s = session.state;
  const std::string label(surfaceUnitLabel(s.unitCode));

  s.caseCode = askCase(console);
  const bool phaseGiven = s.caseCode == kTerminatedPhaseGiven || s.caseCode == kOpenPhaseGiven;
  if (phaseGiven) {
    console.writePrompt("     Phase angle [deg]= ");
    s.phaseDeg = console.readReal();
  } else {
    console.writePrompt("     Line length /" + label + "= ");
    s.lineLength = static_cast<float>(static_cast<double>(console.readReal()) * s.surfaceUnitCm);
  }

  // A terminated line adds nothing at its end.
  s.endExtensionCm = 0.0f;
  if (s.caseCode > kTerminatedLengthGiven) {
    if (s.lineKind == kMicrostripKind) {
      microstripOpenEnd(session);
    } else {
      striplineOpenEnd(session);
    }
  }

  // The wave sees er on a stripline and the effective permittivity on a microstrip.
  const float permittivity = s.lineKind == kMicrostripKind ? g.epsilonEff : g.epsilonR;
  if (phaseGiven) {
    s.lineLength =
        lengthForPhase(s.phaseDeg, s.frequencyGHz, permittivity, s.endExtensionCm, s.surfaceUnitCm);
    if (!allFinite({s.lineLength})) return false;
    console.writeLine("     Line length =" + lengthField(s.lineLength, s.unitCode) + " " + label);
    return true;
  }

  s.phaseDeg = phaseForLength(s.lineLength, s.endExtensionCm, permittivity, s.frequencyGHz);
  const bool showCapacitance = s.caseCode == kOpenLengthGiven;
  if (!allFinite({s.phaseDeg}) || (showCapacitance && !allFinite({s.endCapacitancePf}))) {
    return false;
  }
  console.writeLine("     Phase angle =" + fixedField(s.phaseDeg, 7, 1) + " deg");
  if (showCapacitance) {
    console.writeLine("     End capacitance =" + fixedField(s.endCapacitancePf, 4, 2) +
                      " pF (included in phase)");
  }
  return true;
}

}  // namespace kelovard
