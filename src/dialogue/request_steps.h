#pragma once
// The requests as the dialogue runs them: ask the answers, compute through
// requests/, keep the stored values in the session's records, show the result lines.
//
// The steps that compute return true when their result lines are shown, and
// false, having shown nothing, when the request has no valid result; the caller
// then puts the records back as they were before the request.

#include "dialogue/session.h"
#include "requests/board.h"
#include "requests/impedance.h"

namespace kelovard {

/// The board of the session's records.
Board boardOf(const Session& session);
/// The current line of the session's records.
Line lineOf(const Session& session);

/// Width prompt in surface units, then the impedance of that width.
bool analyzeWidth(Session& session);
/// Width for the target impedance held in the records.
bool synthesizeWidth(Session& session);

/// Asks the frequency until one other than 0 is held; 0 or an empty answer keeps
/// the held one. Shared with the line-length request.
void askFrequency(Session& session);
/// Loss tangent (the answer 1 keeps the held one), copper kind of a microstrip,
/// then the losses. True when its lines are shown, the stripline's "no loss
/// solution" line included.
bool computeAttenuation(Session& session);

/// Case table, the given value, then the length or phase (and the end capacitance
/// of an open end whose length is given). Runs after the frequency question.
bool convertLengthAndPhase(Session& session);

}  // namespace kelovard
