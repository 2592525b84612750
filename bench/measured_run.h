#pragma once
// Runs the real program as a child process and measures what it cost.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelovard::bench {

/// What one run of a child process ended with and used.
struct Measured {
  int status = 0;         ///< exit status, or 128 + the signal that ended it
  long peakKib = 0;       ///< peak resident size (wait4's ru_maxrss), KiB
  double seconds = 0.0;   ///< wall-clock time from start to reaped
  bool inputCut = false;  ///< the child ended before all of its input was written
};

/// Fills the next chunk of standard input; false when the input has ended.
using Feed = std::function<bool(std::string& chunk)>;
/// Takes the next chunk of standard output.
using Drain = std::function<void(std::string_view chunk)>;

/// Runs `program` with the file `inputPath` as standard input and `outputPath`
/// (emptied first) as standard output: the program alone, as `program < in > out`.
Measured runOnFiles(const std::string& program, const std::string& inputPath,
                    const std::string& outputPath);

/// The same with `arguments` after the program name, and standard error into
/// the file `errorPath` (emptied first) unless it is empty.
Measured runOnFiles(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& inputPath, const std::string& outputPath,
                    const std::string& errorPath = "");

/// Runs `program` with its standard input written from `feed` through a pipe and
/// its standard output read through another into `drain`, so neither needs a file.
Measured runPiped(const std::string& program, const Feed& feed, const Drain& drain);

/// The same with `arguments` after the program name, and standard error into
/// the file `errorPath` (emptied first) unless it is empty.
Measured runPiped(const std::string& program, const std::vector<std::string>& arguments,
                  const Feed& feed, const Drain& drain, const std::string& errorPath = "");

}  // namespace kelovard::bench
