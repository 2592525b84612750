#pragma once
// The number field of each result the requests show: width, decimals and form.

#include <cstdint>
#include <string>

namespace kelovard {

/// A strip width in surface units: tenths of a mil (unit code 0), 0.1 mil in
/// inches (code 1), 10 um in cm and mm (codes 2 to 4).
std::string widthField(float widthEntry, std::int16_t unitCode);
/// An impedance in ohms, milliohms shown.
std::string impedanceField(float impedanceOhm);
/// An effective permittivity, three decimals.
std::string permittivityField(float epsilonEff);
/// A loss in dB per surface unit, scientific.
std::string attenuationField(float alphaDb);
/// A line length in surface units: mil and mm lengths run to thousands of units
/// (scientific), inches and cm are fixed.
std::string lineLengthField(float lineLength, std::int16_t unitCode);
/// A phase angle in degrees, one decimal.
std::string phaseField(float phaseDeg);
/// An end capacitance in pF, two decimals.
std::string capacitanceField(float capacitancePf);

}  // namespace kelovard
