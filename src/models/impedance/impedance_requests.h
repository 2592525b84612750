#pragma once
// Impedance requests of both line kinds: read the board and line from the
// session's records, store the results there and show the result lines.
//
// The requests that compute return true when their result lines are shown, and
// false, having shown nothing, when a result is not a finite number; the caller
// then puts the records back as they were before the request.

#include "dialogue/session.h"

namespace kelovard {

/// Width prompt in surface units; sets widthEntry and widthCm.
void askWidth(Session& session);
/// "Width=" line from widthEntry, in the field of the unit code.
void showWidth(Session& session);
/// "ZL=" line from impedance.
void showImpedance(Session& session);

/// Width of a stripline for the target impedance.
bool synthesizeStripline(Session& session);
/// Impedance of the stripline width just entered.
bool analyzeStripline(Session& session);

/// Sets epsilonEff and effWidthRatio for the current microstrip width ratio.
void updateMicrostripEffective(Session& session);
/// "Epsi eff =" line from epsilonEff.
void showEffectivePermittivity(Session& session);

/// Width of a microstrip for the target impedance, then its effective permittivity.
bool synthesizeMicrostrip(Session& session);
/// Effective permittivity and impedance of the microstrip width just entered.
bool analyzeMicrostrip(Session& session);

}  // namespace kelovard
