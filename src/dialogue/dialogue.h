#pragma once
// The question-and-answer driver: the whole control flow of a run.

#include "dialogue/session.h"

namespace kelovard {

/// The program's pi: the single-precision value one step below the nearest one
/// to pi (bit pattern 40490FDA); every formula uses it.
inline constexpr float kProgramPi = 3.1415925f;

/// Runs the dialogue on `session` until the user quits (returns 0) or an answer
/// cannot be read or the input ends (returns 1, the report on the error stream).
int runDialogue(Session& session);

}  // namespace kelovard
