#pragma once
// The question-and-answer driver: the whole control flow of a run.

#include "dialogue/session.h"
#include "requests/board.h"

namespace kelovard {

/// Runs the dialogue on `session` until the user quits (returns 0) or an answer
/// cannot be read or the input ends (returns 1, the report on the error stream).
int runDialogue(Session& session);

}  // namespace kelovard
