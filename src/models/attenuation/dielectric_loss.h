#pragma once
// Dielectric loss 27.3 * q * tan(delta) / lambda0 of both line kinds.

namespace kelovard {

/// Stripline dielectric attenuation in dB per surface unit.
float striplineDielectricLossDb(float epsilonR, float lossTangent, float frequencyGHz,
                                float surfaceUnitCm);

/// Microstrip dielectric attenuation in dB per surface unit.
float microstripDielectricLossDb(float epsilonEff, float epsilonR, float lossTangent,
                                 float frequencyGHz, float surfaceUnitCm);

}  // namespace kelovard
