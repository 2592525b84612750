#pragma once
// A long run of ordinary requests, as an engineer would type them, made on the fly.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelovard::bench {

/// The answers of a run of `requests` impedance, attenuation and line-length
/// requests in turn: the first half on a microstrip, then a fresh start and the
/// rest on a stripline, then the quit. Every answer is one line.
class AnswerStream {
 public:
  explicit AnswerStream(long requests);

  /// Appends the next stretch of about 64 KiB; false when the run has been given.
  bool next(std::string& chunk);

  /// Answer lines given so far (all of them once `next` has returned false).
  long answers() const { return answers_; }
  /// Main menus the program shows for the whole run: one after each board's
  /// first line and one after each request.
  long menus() const { return requests_ + 2; }

 private:
  void append(std::string& chunk, std::string_view answers);
  void appendRequest(std::string& chunk, long index, bool microstrip);

  long requests_;
  long given_ = 0;  // requests appended so far
  int stage_ = 0;   // 0 microstrip set-up, 1 requests, 2 quit given
  long answers_ = 0;
};

/// Counts the main menus in a program's output and whether it ended with the
/// quit message, across chunk boundaries.
class ScreenCounter {
 public:
  void take(std::string_view chunk);
  long menus() const { return menus_; }
  /// The last text written is "Stop - Program terminated." and its line end.
  bool endsWithQuit() const;
  unsigned long long bytes() const { return bytes_; }

 private:
  std::string tail_;  // the last bytes seen, enough to hold a split marker
  long menus_ = 0;
  unsigned long long bytes_ = 0;
};

}  // namespace kelovard::bench
