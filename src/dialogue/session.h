#pragma once
// A run of the dialogue: the console it talks through and its two records.

#include "console/console.h"
#include "dialogue/records.h"

namespace kelovard {

/// Everything a request operation reads, writes and shows.
struct Session {
  explicit Session(Console& console_) : console(console_) {}

  Console& console;
  LineGeometry geometry;
  RunState state;
};

}  // namespace kelovard
