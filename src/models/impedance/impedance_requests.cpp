#include "models/impedance/impedance_requests.h"

#include <string>

#include "console/number_fields.h"
#include "dialogue/units.h"
#include "models/finite.h"
#include "models/impedance/effective_permittivity.h"
#include "models/impedance/microstrip.h"
#include "models/impedance/stripline.h"

namespace kelovard {

namespace {

// Width in surface units, as it is kept and shown.
void storeWidthEntry(RunState& state) {
  state.widthEntry = static_cast<float>(static_cast<double>(state.widthCm) / state.surfaceUnitCm);
}

// The width field of each unit code: tenths of a mil, 0.1 mil in inches, 10 um
// in cm and mm.
std::string widthField(float widthEntry, std::int16_t unitCode) {
  switch (unitCode) {
    case 0: return fixedField(widthEntry, 6, 1);
    case 1: return fixedField(widthEntry, 7, 4);
    default: return fixedField(widthEntry, 7, 3);
  }
}

}  // namespace

void askWidth(Session& session) {
  RunState& state = session.state;
  session.console.writePrompt("     Width/" + std::string(surfaceUnitLabel(state.unitCode)) + "= ");
  state.widthEntry = session.console.readReal();
  state.widthCm = static_cast<float>(static_cast<double>(state.widthEntry) * state.surfaceUnitCm);
}

void showWidth(Session& session) {
  const RunState& state = session.state;
  session.console.writeLine(std::string(20, ' ') +
                            "Width=" + widthField(state.widthEntry, state.unitCode) +
                            std::string(surfaceUnitLabel(state.unitCode)));
}

void showImpedance(Session& session) {
  session.console.writeLine(std::string(20, ' ') +
                            "ZL=" + fixedField(session.state.impedance, 8, 3) + " \u03A9");
}

bool synthesizeStripline(Session& session) {
  const LineGeometry& geometry = session.geometry;
  RunState& state = session.state;
  state.widthCm = striplineWidthFor(state.impedance, geometry.epsilonR, state.groundSpacing,
                                    geometry.copperThickness, geometry.pi)
                      .widthCm;
  storeWidthEntry(state);
  if (!allFinite({state.widthEntry})) return false;
  showWidth(session);
  return true;
}

bool analyzeStripline(Session& session) {
  const LineGeometry& geometry = session.geometry;
  RunState& state = session.state;
  state.impedance = striplineImpedanceOf(state.widthCm, geometry.epsilonR, state.groundSpacing,
                                         geometry.copperThickness, geometry.pi)
                        .impedanceOhm;
  if (!allFinite({state.impedance})) return false;
  showImpedance(session);
  return true;
}

void updateMicrostripEffective(Session& session) {
  LineGeometry& geometry = session.geometry;
  const MicrostripEffective effective =
      microstripEffective(geometry.widthRatio, geometry.substrateHeight, geometry.copperThickness,
                          geometry.epsilonR, geometry.pi);
  geometry.epsilonEff = effective.epsilonEff;
  geometry.effWidthRatio = effective.effWidthRatio;
}

void showEffectivePermittivity(Session& session) {
  session.console.writeLine(std::string(20, ' ') +
                            "Epsi eff =" + fixedField(session.geometry.epsilonEff, 6, 3));
}

bool synthesizeMicrostrip(Session& session) {
  LineGeometry& geometry = session.geometry;
  RunState& state = session.state;
  const MicrostripWidth found =
      microstripWidthFor(state.impedance, geometry.epsilonR, geometry.substrateHeight, geometry.pi);
  geometry.widthRatio = found.widthRatio;
  state.widthCm = found.widthCm;
  storeWidthEntry(state);
  updateMicrostripEffective(session);
  if (!allFinite({state.widthEntry, geometry.epsilonEff})) return false;
  showWidth(session);
  showEffectivePermittivity(session);
  return true;
}

bool analyzeMicrostrip(Session& session) {
  LineGeometry& geometry = session.geometry;
  RunState& state = session.state;
  geometry.widthRatio =
      static_cast<float>(static_cast<double>(state.widthCm) / geometry.substrateHeight);
  updateMicrostripEffective(session);
  state.impedance = microstripImpedanceOf(geometry.widthRatio, geometry.epsilonEff,
                                          geometry.effWidthRatio, geometry.pi);
  if (!allFinite({geometry.epsilonEff, state.impedance})) return false;
  showEffectivePermittivity(session);
  showImpedance(session);
  return true;
}

}  // namespace kelovard
