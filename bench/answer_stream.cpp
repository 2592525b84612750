#include "answer_stream.h"

#include <algorithm>

namespace kelovard::bench {
namespace {

constexpr std::size_t kChunk = 1 << 16;

// A 62 mil FR-4 board with 1 oz copper in mil units, and a 50 ohm line on it:
// line kind, units (Enter: mil), thickness, copper weight, permittivity, design
// mode (width for given ZL), impedance.
constexpr std::string_view kMicrostripSetUp = "2\n\n62\n1\n4.5\n1\n50\n";
constexpr std::string_view kStriplineSetUp = "1\n\n62\n1\n4.5\n1\n50\n";
// Main-menu answers: a fresh start, the quit.
constexpr std::string_view kFreshStart = "4\n";
constexpr std::string_view kQuit = "5\n";

// New ZL/width: the width for 50 ohm, or the impedance of a 100 mil strip.
constexpr std::string_view kSynthesis = "3\n1\n50\n";
constexpr std::string_view kAnalysis = "3\n2\n100\n";
// Attenuation at 1 GHz with tan delta 0.02 (1 GHz is accepted whether or not a
// frequency is held); a microstrip also asks for rolled copper.
constexpr std::string_view kStriplineAttenuation = "1\n1\n0.02\n";
constexpr std::string_view kMicrostripAttenuation = "1\n1\n0.02\n1\n";
// Line length at 1 GHz: a terminated line of 1000 mil, its phase.
constexpr std::string_view kLength = "2\n1\n1\n1000\n";

constexpr std::string_view kMenuPrompt = "(5) or quit    ? ";
constexpr std::string_view kQuitMessage = "Stop - Program terminated.\n";

}  // namespace

AnswerStream::AnswerStream(long requests) : requests_(requests) {}

void AnswerStream::append(std::string& chunk, std::string_view answers) {
  chunk.append(answers);
  answers_ += std::count(answers.begin(), answers.end(), '\n');
}

void AnswerStream::appendRequest(std::string& chunk, long index, bool microstrip) {
  switch (index % 3) {
    case 0: append(chunk, (index / 3) % 2 == 0 ? kSynthesis : kAnalysis); break;
    case 1: append(chunk, microstrip ? kMicrostripAttenuation : kStriplineAttenuation); break;
    default: append(chunk, kLength); break;
  }
}

bool AnswerStream::next(std::string& chunk) {
  if (stage_ == 2) return false;
  if (stage_ == 0) {
    append(chunk, kMicrostripSetUp);
    stage_ = 1;
  }
  const long half = requests_ / 2;
  while (chunk.size() < kChunk && given_ < requests_) {
    if (given_ == half) {
      append(chunk, kFreshStart);
      append(chunk, kStriplineSetUp);
    }
    appendRequest(chunk, given_, given_ < half);
    ++given_;
  }
  if (given_ == requests_ && chunk.size() < kChunk) {
    append(chunk, kQuit);
    stage_ = 2;
  }
  return true;
}

void ScreenCounter::take(std::string_view chunk) {
  bytes_ += chunk.size();
  // Search the carried tail and the new chunk together, then keep just enough
  // of the end to hold any marker split across the boundary.
  tail_.append(chunk);
  for (std::size_t at = tail_.find(kMenuPrompt); at != std::string::npos;
       at = tail_.find(kMenuPrompt, at + kMenuPrompt.size())) {
    ++menus_;
  }
  const std::size_t keep = std::max(kMenuPrompt.size() - 1, kQuitMessage.size());
  if (tail_.size() > keep) {
    // Never keep a whole menu prompt: it has been counted already.
    std::size_t drop = tail_.size() - keep;
    const std::size_t last = tail_.rfind(kMenuPrompt);
    if (last != std::string::npos) drop = std::max(drop, last + kMenuPrompt.size());
    tail_.erase(0, std::min(drop, tail_.size()));
  }
}

bool ScreenCounter::endsWithQuit() const {
  return tail_.size() >= kQuitMessage.size() &&
         std::string_view(tail_).substr(tail_.size() - kQuitMessage.size()) == kQuitMessage;
}

}  // namespace kelovard::bench
