#include "dialogue/dialogue.h"

#include <optional>

#include "console/forms.h"
#include "dialogue/board_setup.h"
#include "dialogue/request_steps.h"

namespace kelovard {

namespace {

// Design-mode answer for the impedance of a given width.
constexpr std::int16_t kAnalysis = 2;

// Where the driver goes next.
enum class Step { lineKind, designMode, widthEntry, mainMenu };

void askLineKind(Session& session) {
  for (;;) {
    showLineKindPrompt(session.console);
    const std::optional<std::int16_t> kind = session.console.readInteger(true);
    if (kind && (*kind == kStriplineKind || *kind == kMicrostripKind)) {
      session.state.lineKind = *kind;
      return;
    }
  }
}

// Runs one request. A request whose results are not all finite numbers leaves
// both records as they were before it began and says so in one line.
template <typename Request>
void runRequest(Session& session, Request request) {
  const LineGeometry geometryBefore = session.geometry;
  const RunState stateBefore = session.state;
  if (!request(session)) {
    session.geometry = geometryBefore;
    session.state = stateBefore;
    showNoValidResult(session.console);
  }
}

bool impedanceRequest(Session& session) {
  Console& console = session.console;
  RunState& state = session.state;
  showDesignModeQuestion(console);
  state.designMode = *console.readInteger(false);
  if (state.designMode == kAnalysis) return analyzeWidth(session);
  showImpedancePrompt(console);
  state.impedance = console.readReal();
  return synthesizeWidth(session);
}

bool attenuationRequest(Session& session) {
  askFrequency(session);
  return computeAttenuation(session);
}

bool lengthRequest(Session& session) {
  askFrequency(session);
  return convertLengthAndPhase(session);
}

Step mainMenu(Session& session) {
  Console& console = session.console;
  std::optional<std::int16_t> choice;
  while (!choice) {
    showMainMenu(console);
    choice = console.readInteger(true);
  }
  session.state.menuChoice = *choice;
  switch (*choice) {
    case 1: runRequest(session, attenuationRequest); return Step::mainMenu;
    case 2: runRequest(session, lengthRequest); return Step::mainMenu;
    case 3: return Step::designMode;
    case 4: return Step::lineKind;
    case 5: console.endRun();
    default:
      // Any other number: the impedance of a new width on the same line.
      return Step::widthEntry;
  }
}

void dialogue(Session& session) {
  session.geometry.pi = kProgramPi;
  showBanner(session.console);
  // The held frequency and loss tangent are reset here only, not at a fresh start.
  session.state.frequencyGHz = 0.0f;
  session.state.lossTangent = 0.0f;

  Step step = Step::lineKind;
  for (;;) {
    switch (step) {
      case Step::lineKind:
        askLineKind(session);
        showLineKindBox(session.console,
                        session.state.lineKind == kStriplineKind ? "STRIPLINE" : "MICROSTRIP");
        setUpBoard(session);
        step = Step::designMode;
        break;
      case Step::designMode:
        runRequest(session, impedanceRequest);
        step = Step::mainMenu;
        break;
      case Step::widthEntry:
        runRequest(session, analyzeWidth);
        step = Step::mainMenu;
        break;
      case Step::mainMenu: step = mainMenu(session); break;
    }
  }
}

}  // namespace

int runDialogue(Session& session) {
  try {
    dialogue(session);
  } catch (const RunEnded& ended) {
    return ended.status;
  }
  return 0;
}

}  // namespace kelovard
