// The real program keeps its memory bounded whatever it is fed: a line of
// 100 MB without a line end, and a run of a million requests through a pipe.
// The peak resident size is the kernel's own figure (wait4's ru_maxrss).
//
//   kelovard_bounded_memory KELOVARD [--limit-bytes N]

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "answer_stream.h"
#include "measured_run.h"

namespace {

using kelovard::bench::Measured;
using kelovard::bench::ScreenCounter;

constexpr long kLongLineBytes = 100'000'000;
constexpr long kRequests = 1'000'000;

// A 62 mil microstrip board and its first line, up to the main menu.
constexpr std::string_view kToMenu = "2\n\n62\n1\n4.5\n1\n50\n";

int failures = 0;

void expect(bool holds, const std::string& what) {
  if (!holds) {
    std::cout << "  FAILED: " << what << '\n';
    ++failures;
  }
}

void report(const std::string& name, const Measured& run, const ScreenCounter& screen,
            long limitBytes) {
  std::cout << name << ": status " << run.status << ", peak " << run.peakKib << " KiB, "
            << run.seconds << " s, " << screen.bytes() << " bytes out, " << screen.menus()
            << " menus\n";
  expect(run.peakKib * 1024 < limitBytes,
         "peak resident size under " + std::to_string(limitBytes) + " bytes");
  expect(!run.inputCut, "the whole input was read");
  expect(screen.endsWithQuit(), "the run ended with the quit message");
}

// The quit answer at the menu, then a line end that never comes: the answer is
// "5" and five spaces (the integer field's six characters), then 100 MB of
// digits. Were the rest of the line kept, the field would read 5999... and be
// refused; read and dropped, the run quits with status 0 at the input's end.
void longLine(const std::string& program, long limitBytes) {
  long left = -1;  // bytes of the long line still to give; -1 before it starts
  ScreenCounter screen;
  const Measured run = kelovard::bench::runPiped(
      program,
      [&](std::string& chunk) {
        if (left < 0) {
          chunk.append(kToMenu);
          chunk.append("5     ");
          left = kLongLineBytes - 6;
          return true;
        }
        if (left == 0) return false;
        const long size = std::min<long>(left, 1 << 16);
        chunk.assign(static_cast<std::size_t>(size), '9');
        left -= size;
        return true;
      },
      [&](std::string_view chunk) { screen.take(chunk); });
  report("100 MB line without a line end", run, screen, limitBytes);
  expect(run.status == 0, "exit status 0 (the last line counts without its line end)");
  expect(screen.menus() == 1, "one main menu: the long line was one answer");
}

// A million requests in turn on both line kinds, made as the program reads
// them; the stream ends with the quit, so the run ends with status 0.
void millionRequests(const std::string& program, long limitBytes) {
  kelovard::bench::AnswerStream stream(kRequests);
  ScreenCounter screen;
  const Measured run = kelovard::bench::runPiped(
      program, [&](std::string& chunk) { return stream.next(chunk); },
      [&](std::string_view chunk) { screen.take(chunk); });
  report(std::to_string(kRequests) + " requests through a pipe (" +
             std::to_string(stream.answers()) + " answers)",
         run, screen, limitBytes);
  expect(run.status == 0, "exit status 0 at the quit");
  expect(screen.menus() == stream.menus(), "a main menu after every request");
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--limit-bytes")) {
    std::cerr << "usage: kelovard_bounded_memory KELOVARD [--limit-bytes N]\n";
    return 2;
  }
  const std::string program = argv[1];
  const long limitBytes = argc == 4 ? std::atol(argv[3]) : 10'000'000;
  longLine(program, limitBytes);
  millionRequests(program, limitBytes);
  std::cout << (failures == 0 ? "bounded memory holds\n" : "bounded memory FAILED\n");
  return failures == 0 ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "kelovard_bounded_memory: " << error.what() << '\n';
  return 1;
}
