#include "console/result_fields.h"

#include "console/number_fields.h"

namespace kelovard {

std::string widthField(float widthEntry, std::int16_t unitCode) {
  switch (unitCode) {
    case 0: return fixedField(widthEntry, 6, 1);
    case 1: return fixedField(widthEntry, 7, 4);
    default: return fixedField(widthEntry, 7, 3);
  }
}

std::string impedanceField(float impedanceOhm) {
  return fixedField(impedanceOhm, 8, 3);
}

std::string permittivityField(float epsilonEff) {
  return fixedField(epsilonEff, 6, 3);
}

std::string attenuationField(float alphaDb) {
  return scientificField(alphaDb, 9, 2);
}

std::string lineLengthField(float lineLength, std::int16_t unitCode) {
  if (unitCode == 0 || unitCode == 3) return scientificField(lineLength, 9, 3);
  return fixedField(lineLength, 7, 3);
}

std::string phaseField(float phaseDeg) {
  return fixedField(phaseDeg, 7, 1);
}

std::string capacitanceField(float capacitancePf) {
  return fixedField(capacitancePf, 4, 2);
}

}  // namespace kelovard
