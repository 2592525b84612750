#pragma once
// The attenuation request: frequency and loss tangent held for the run, conductor
// and dielectric loss of the current line, in dB per surface unit.

#include "dialogue/session.h"

namespace kelovard {

/// Asks the frequency until one other than 0 is held; 0 or an empty answer keeps
/// the held one. Shared with the line-length request.
void askFrequency(Session& session);
/// Asks the loss tangent; the answer 1 keeps the held one.
void askLossTangent(Session& session);
/// Loss tangent, conductor loss (copper kind asked for a microstrip), dielectric
/// loss and total. True when its lines are shown (the stripline's "no loss
/// solution" line included); false, with nothing shown, when a result is not finite.
bool computeAttenuation(Session& session);

}  // namespace kelovard
