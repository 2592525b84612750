// Answers per second and peak memory of the calculator against bare
// read-write-flush loops on the same long answer stream, with the output going
// to /dev/null and to a file. The first bare loop is the limit; any further
// one is a yardstick shown beside it.
//
//   kelovard_throughput [--requests N] [--runs R] [--answers FILE] KELOVARD BARE_LOOP...

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "answer_stream.h"
#include "measured_run.h"

namespace {

using kelovard::bench::AnswerStream;
using kelovard::bench::Measured;

struct Options {
  long requests = 100000;
  int runs = 5;
  std::string answersPath = "kelovard-answers.txt";
  std::string program;
  std::vector<std::string> bareLoops;
};

Options parse(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--requests" && i + 1 < argc) {
      options.requests = std::atol(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      options.runs = std::atoi(argv[++i]);
    } else if (arg == "--answers" && i + 1 < argc) {
      options.answersPath = argv[++i];
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 2 || options.requests < 2 || options.runs < 1) {
    std::cerr << "usage: kelovard_throughput [--requests N>=2] [--runs R>=1] [--answers FILE] "
                 "KELOVARD BARE_LOOP...\n";
    std::exit(2);
  }
  options.program = positional[0];
  options.bareLoops.assign(positional.begin() + 1, positional.end());
  return options;
}

// Writes the stream stretch by stretch, so this process stays small and the
// children's peak figures are their own. Returns the number of answer lines.
long writeAnswers(const Options& options, AnswerStream& stream) {
  std::ofstream file(options.answersPath, std::ios::binary | std::ios::trunc);
  std::string chunk;
  while (stream.next(chunk)) {
    file << chunk;
    chunk.clear();
  }
  file.close();
  if (!file) {
    std::cerr << "cannot write " << options.answersPath << '\n';
    std::exit(2);
  }
  return stream.answers();
}

// One run through pipes with the screens counted: the stream must drive the
// calculator through every request to the quit, or the timing means nothing.
void checkStream(const Options& options) {
  AnswerStream stream(options.requests);
  kelovard::bench::ScreenCounter screen;
  const Measured run = kelovard::bench::runPiped(
      options.program, [&](std::string& chunk) { return stream.next(chunk); },
      [&](std::string_view chunk) { screen.take(chunk); });
  if (run.status != 0 || run.inputCut || screen.menus() != stream.menus() ||
      !screen.endsWithQuit()) {
    std::cerr << "the answer stream did not run to the quit: status " << run.status << ", "
              << screen.menus() << " of " << stream.menus() << " menus shown\n";
    std::exit(1);
  }
}

// Where the output goes: nowhere, so the cost of a flush is the bare system
// call; or into a file, as when a script saves the results.
enum class Output { null, file };

Measured runChecked(const std::string& program, const Options& options, Output output) {
  const Measured run = kelovard::bench::runOnFiles(
      program, options.answersPath,
      output == Output::null ? std::string("/dev/null") : options.answersPath + ".out");
  if (run.status != 0) {
    std::cerr << program << " ended with status " << run.status << '\n';
    std::exit(1);
  }
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);
  checkStream(options);
  AnswerStream stream(options.requests);
  const long answers = writeAnswers(options, stream);

  std::printf("answer stream: %ld requests (half microstrip, half stripline), %ld answers\n",
              options.requests, answers);
  std::printf("median of %d runs, input from the file\n", options.runs);
  for (const Output output : {Output::null, Output::file}) {
    // The programs take turns, so a slow spell of the machine hits them all.
    std::vector<std::string> programs{options.program};
    programs.insert(programs.end(), options.bareLoops.begin(), options.bareLoops.end());
    std::vector<std::vector<double>> seconds(programs.size());
    std::vector<long> peaks(programs.size(), 0);
    for (int run = 0; run < options.runs; ++run) {
      for (std::size_t p = 0; p < programs.size(); ++p) {
        const Measured measured = runChecked(programs[p], options, output);
        seconds[p].push_back(measured.seconds);
        peaks[p] = std::max(peaks[p], measured.peakKib);
      }
    }
    // The limit first, then the yardsticks by their place on the command line.
    const auto loopName = [](std::size_t p) {
      return p == 1 ? std::string("bare loop") : "yardstick " + std::to_string(p - 1);
    };
    const auto rate = [&](std::size_t p) {
      return static_cast<double>(answers) / median(seconds[p]);
    };
    std::printf("\noutput to %-14s %12s %10s\n", output == Output::null ? "/dev/null" : "a file",
                "answers/s", "peak KiB");
    std::printf("  %-22s %12.0f %10ld\n", "kelovard", rate(0), peaks[0]);
    for (std::size_t p = 1; p < programs.size(); ++p) {
      std::printf("  %-22s %12.0f %10ld\n", loopName(p).c_str(), rate(p), peaks[p]);
    }
    for (std::size_t p = 1; p < programs.size(); ++p) {
      const std::string name = "kelovard / " + loopName(p);
      std::printf("  %-22s %12.3f %10.3f\n", name.c_str(), rate(0) / rate(p),
                  static_cast<double>(peaks[0]) / static_cast<double>(peaks[p]));
    }
  }
  return 0;
} catch (const std::exception& error) {
  std::cerr << "kelovard_throughput: " << error.what() << '\n';
  return 1;
}
