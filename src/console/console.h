#pragma once
// The one console layer: output lines and prompts, answer fields, the end of a run.

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kelovard {

/// Thrown by the console when the run has to end: unwinds the dialogue to its
/// top, which returns `status` as the process exit status.
struct RunEnded {
  int status;
};

/// Line discipline over the three standard streams. The line end of a line is
/// written when the next line begins, so the cursor rests after the last text.
/// The output is flushed and checked before every read and at the quit; a
/// failed write or read ends the run with the system's reason (status 1).
class Console {
 public:
  Console(std::istream& in, std::ostream& out, std::ostream& err);

  /// One output line (its line end is owed until the next line begins).
  void writeLine(std::string_view text);
  /// A question; the answer is typed right after it on the same line.
  void writePrompt(std::string_view text);

  /// An integer answer. For a repeatable question an answer that cannot be read
  /// gives nullopt (the caller shows its form again); otherwise it ends the run.
  std::optional<std::int16_t> readInteger(bool repeatable);
  /// A real answer; one that cannot be read ends the run.
  float readReal();

  /// The quit: "Stop - Program terminated." on its own line; ends the run with status 0.
  [[noreturn]] void endRun();

 private:
  /// Reads one answer line's field; ends the run when the input has ended.
  std::string readField(std::size_t width, std::string_view what);
  /// Reports an answer that cannot be read on the error stream and ends the run.
  [[noreturn]] void failRead(std::string_view reason);
  /// Flushes the output; when it cannot be written, reports why and ends the run.
  void flushOutput();
  void startLine();
  void put(std::string_view text);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool lineOpen_ = false;    // a line or prompt is written whose line end is owed
  bool promptOpen_ = false;  // the last thing written is a prompt not yet answered
};

}  // namespace kelovard
