#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue/dialogue.h"

namespace kelovard {
namespace {

// Answers an engineer, a slip of the finger or a broken pipe may give: ordinary
// values, the zeros and negatives where formulas are undefined, the extremes of
// the fields, and text no field can read.
const std::vector<std::string> kAnswers = {
    "",         "1",
    "2",        "3",
    "4",        "5",
    "0",        "-1",
    "7",        "62",
    "10",       "4.5",
    "1",        "50",
    "0.02",     "90",
    "1600",     "100",
    "1E30",     "-1E30",
    "3.4E38",   "1E-45",
    "1E39",     "-0",
    "0.258",    "32767",
    "-32768",   "99999",
    "x",        "1.5E+",
    "+",        ".",
    "1,5",      "  2 ",
    "\t3",      "1\r",
    "\x01\xff", std::string(300, '9'),
    "1e-8",     "0.0000001",
    "-62",      "0.1",
    "1000000",
};

// Whatever is typed, a run ends with status 0 or 1, never shows a text that is
// not a number where a number belongs, and never writes a control character.
TEST(Robustness, RandomAnswersNeverCrashHangOrPrintGarbage) {
  std::mt19937 random(20261220);
  std::uniform_int_distribution<std::size_t> pick(0, kAnswers.size() - 1);
  std::uniform_int_distribution<int> length(0, 120);
  int attenuationShown = 0;
  int lengthShown = 0;
  int noValidResult = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    std::stringstream in;
    // Start on a sound line most of the time, so the requests are reached.
    if (trial % 2 == 0) in << (trial % 4 == 0 ? "1" : "2") << "\n\n62\n1\n4.5\n1\n50\n";
    const int answers = length(random);
    for (int i = 0; i < answers; ++i) in << kAnswers[pick(random)] << '\n';
    std::ostringstream out;
    std::ostringstream err;
    Console console(in, out, err);
    Session session(console);
    const int status = runDialogue(session);

    SCOPED_TRACE(in.str());
    EXPECT_TRUE(status == 0 || status == 1);
    const std::string screen = out.str();
    attenuationShown += screen.find("Total:") != std::string::npos;
    lengthShown += screen.find("Line length =") != std::string::npos;
    noValidResult += screen.find("No valid result") != std::string::npos;
    for (const char* garbage : {"nan", "NaN", "inf", "Inf"}) {
      EXPECT_EQ(screen.find(garbage), std::string::npos) << garbage;
    }
    for (char c : screen) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte == '\n' || byte >= 0x20) << "control character " << int{byte};
    }
  }
  // The answers must have reached every kind of result for the run to mean much.
  EXPECT_GT(attenuationShown, 20);
  EXPECT_GT(lengthShown, 20);
  EXPECT_GT(noValidResult, 20);
}

}  // namespace
}  // namespace kelovard
