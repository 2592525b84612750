#pragma once
// The line-length request: line length to phase angle or back, for a terminated
// or an open line end.

#include "dialogue/session.h"

namespace kelovard {

/// Case table, the given value, the open end when the line is open, and the
/// result line(s). Runs after the frequency question. True when its result lines
/// are shown; false, with nothing shown, when a result is not finite.
bool convertLengthAndPhase(Session& session);

/// Sets endExtensionCm and endCapacitancePf of the current stripline.
void striplineOpenEnd(Session& session);
/// Sets endExtensionCm and endCapacitancePf of the current microstrip.
void microstripOpenEnd(Session& session);

}  // namespace kelovard
