#pragma once
// Units and board set-up: everything a model needs of the board, in cm.

#include "dialogue/session.h"

namespace kelovard {

/// Asks the units, board thickness, copper weight and permittivity; sets the unit
/// code and factors, h, t, b = 2h + t and er.
void setUpBoard(Session& session);

}  // namespace kelovard
