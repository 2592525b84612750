#include "lines/status.h"

#include <cmath>

namespace kelovard::lines {

void StatusBuilder::bound(bool inside, std::string_view what) {
  if (!inside && status_.validity == Validity::inRange) status_ = {Validity::outsideRange, what};
}

void StatusBuilder::require(bool ok, std::string_view why) {
  if (!ok && status_.validity != Validity::noResult) status_ = {Validity::noResult, why};
}

void StatusBuilder::requireThickness(double thickness) {
  require(std::isfinite(thickness) && thickness >= 0.0,
          "the copper thickness must not be negative");
}

void StatusBuilder::requirePermittivity(double epsilonR) {
  require(std::isfinite(epsilonR) && epsilonR >= 1.0,
          "the relative permittivity must be at least 1");
}

void StatusBuilder::requireFrequency(double frequency) {
  require(std::isfinite(frequency) && frequency >= 0.0, "the frequency must not be negative");
}

void StatusBuilder::merge(const Status& other) {
  if (other.validity == Validity::noResult) require(false, other.note);
  if (other.validity == Validity::outsideRange) bound(false, other.note);
}

bool positiveFinite(double value) {
  return std::isfinite(value) && value > 0.0;
}

namespace {
constexpr std::string_view kNotFinite = "the formula gives no finite positive value here";
}  // namespace

LineResult finished(LineResult result) {
  if (result.status.validity == Validity::noResult) return {0.0, 0.0, result.status};
  if (!positiveFinite(result.z0) || !positiveFinite(result.epsilonEff)) {
    return {0.0, 0.0, {Validity::noResult, kNotFinite}};
  }
  return result;
}

PairResult finished(PairResult result) {
  if (result.status.validity == Validity::noResult) return {0.0, 0.0, 0.0, 0.0, result.status};
  if (!positiveFinite(result.zEven) || !positiveFinite(result.zOdd) ||
      !positiveFinite(result.epsilonEffEven) || !positiveFinite(result.epsilonEffOdd)) {
    return {0.0, 0.0, 0.0, 0.0, {Validity::noResult, kNotFinite}};
  }
  return result;
}

}  // namespace kelovard::lines
