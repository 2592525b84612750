#pragma once
// kelovard-batch in-process: the command line, the table and the three streams in,
// the exit status out.

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace kelovard {

/// Runs kelovard-batch with `arguments` (without the program name); `in` is the
/// table named `-`. Returns 0 when every row has its results, 1 when a row has an
/// error or the output or the table cannot be written or read, 2 for a usage
/// error (reported before any output is written).
int runBatch(std::span<const std::string_view> arguments, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace kelovard
