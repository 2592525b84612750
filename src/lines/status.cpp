#include "lines/status.h"

#include <cmath>

namespace kelovard::lines {

void StatusBuilder::bound(bool inside, std::string_view what) {
  if (!inside && status_.validity == Validity::inRange) status_ = {Validity::outsideRange, what};
}

void StatusBuilder::require(bool ok, std::string_view why) {
  if (!ok && status_.validity != Validity::noResult) status_ = {Validity::noResult, why};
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
