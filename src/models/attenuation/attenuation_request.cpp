#include "models/attenuation/attenuation_request.h"

#include <optional>
#include <string>

#include "console/number_fields.h"
#include "dialogue/units.h"
#include "models/attenuation/dielectric_loss.h"
#include "models/attenuation/microstrip_loss.h"
#include "models/attenuation/stripline_loss.h"
#include "models/finite.h"

namespace kelovard {

namespace {

// Copper question of a microstrip; only the answer 2 means electroplated copper.
void askCopperKind(Session& session) {
  session.console.writePrompt("     Copper: rolled (1) or electroplated (2)? ");
  session.state.copperKind = *session.console.readInteger(false);
}

void microstripLosses(Session& session) {
  const LineGeometry& g = session.geometry;
  RunState& s = session.state;
  askCopperKind(session);
  s.alphaConductor = microstripConductorLossDb(s.copperKind == 2, g.widthRatio, g.effWidthRatio,
                                               s.widthCm, g.substrateHeight, g.copperThickness,
                                               s.impedance, s.frequencyGHz, s.surfaceUnitCm, g.pi);
  s.alphaDielectric = microstripDielectricLossDb(g.epsilonEff, g.epsilonR, s.lossTangent,
                                                 s.frequencyGHz, s.surfaceUnitCm);
}

// False when the cross-section suits neither stripline formula.
bool striplineLosses(Session& session) {
  const LineGeometry& g = session.geometry;
  RunState& s = session.state;
  const std::optional<float> conductor =
      striplineConductorLossDb(s.widthCm, s.groundSpacing, g.copperThickness, g.epsilonR,
                               s.impedance, s.frequencyGHz, s.surfaceUnitCm, g.pi);
  if (!conductor) return false;
  s.alphaConductor = *conductor;
  s.alphaDielectric =
      striplineDielectricLossDb(g.epsilonR, s.lossTangent, s.frequencyGHz, s.surfaceUnitCm);
  return true;
}

void showAttenuation(Session& session) {
  const RunState& s = session.state;
  Console& console = session.console;
  // The labels end in column 39, the numbers fill columns 40 to 48.
  console.writeLine(std::string(20, ' ') + "Alpha [dB/" +
                    std::string(surfaceUnitLabel(s.unitCode)) +
                    "]  CU:" + scientificField(s.alphaConductor, 9, 2));
  console.writeLine(std::string(34, ' ') + "Diel:" + scientificField(s.alphaDielectric, 9, 2));
  console.writeLine(std::string(33, ' ') + "Total:" + scientificField(s.alphaTotal, 9, 2));
  console.writeLine("");
}

}  // namespace

void askFrequency(Session& session) {
  RunState& state = session.state;
  do {
    session.console.writePrompt(state.frequencyGHz == 0.0f ? "     Freq/GHz = "
                                                           : "     Freq/GHz (unchanged=RET) ? ");
    const float answer = session.console.readReal();
    if (answer != 0.0f) state.frequencyGHz = answer;
  } while (state.frequencyGHz == 0.0f);
}

void askLossTangent(Session& session) {
  RunState& state = session.state;
  session.console.writePrompt(state.lossTangent == 0.0f ? "     tan delta = "
                                                        : "     tan delta (unchanged=1) ? ");
  const float answer = session.console.readReal();
  if (answer != 1.0f) state.lossTangent = answer;
}

bool computeAttenuation(Session& session) {
  RunState& state = session.state;
  askLossTangent(session);
  if (state.lineKind == kMicrostripKind) {
    microstripLosses(session);
  } else if (!striplineLosses(session)) {
    session.console.writeLine("     Due to geometry, no loss solution.");
    return true;
  }
  state.alphaTotal =
      static_cast<float>(static_cast<double>(state.alphaConductor) + state.alphaDielectric);
  if (!allFinite({state.alphaConductor, state.alphaDielectric, state.alphaTotal})) return false;
  showAttenuation(session);
  return true;
}

}  // namespace kelovard
