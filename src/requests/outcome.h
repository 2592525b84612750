#pragma once
// A request's stored values, or the reason it has none.

#include <variant>

namespace kelovard {

/// Why a request has no result to give.
enum class NoResult {
  invalid,         ///< a result is not a finite number, or describes no real line
  noLossSolution,  ///< the stripline cross-section suits neither conductor-loss formula
};

/// The values a request stores, or why there are none.
template <typename Value>
class Outcome {
 public:
  Outcome(const Value& value) : result_(value) {}  // NOLINT: a value is an outcome
  Outcome(NoResult reason) : result_(reason) {}    // NOLINT: so is a reason

  bool hasValue() const { return std::holds_alternative<Value>(result_); }
  /// Only when hasValue().
  const Value& value() const { return std::get<Value>(result_); }
  /// Only when !hasValue().
  NoResult reason() const { return std::get<NoResult>(result_); }

 private:
  std::variant<Value, NoResult> result_;
};

}  // namespace kelovard
