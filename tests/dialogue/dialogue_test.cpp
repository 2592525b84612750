#include "dialogue/dialogue.h"

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/quoted.h"

namespace kelovard {
namespace {

using testing::matchesQuoted;

// One whole run in-process: the answers, one per line, and what the run left.
struct DialogueRun {
  explicit DialogueRun(const std::vector<std::string>& answers) {
    for (const std::string& answer : answers) in << answer << '\n';
    in.seekg(0);
    status = runDialogue(session);
  }
  std::stringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Console console{in, out, err};
  Session session{console};
  int status = -1;
};

// A microstrip on the 62 mil, 1 oz, er 4.5 board with a 50 ohm synthesis.
const std::vector<std::string> kMicrostrip50 = {"2", "", "62", "1", "4.5", "1", "50"};

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

TEST(Dialogue, HoldsThePiOneStepBelowTheNearestFloat) {
  const DialogueRun run({"1", "", "10", "1", "4.5", "1", "50", "5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(run.session.geometry.pi), 0x40490FDAu);
}

TEST(BoardSetUp, StoresTheBoardInCentimetresAsSinglePrecision) {
  const DialogueRun mil({"1", "", "62", "1", "4.5", "1", "50", "5"});
  EXPECT_EQ(mil.session.geometry.substrateHeight, 0.157480001f);
  EXPECT_EQ(mil.session.geometry.copperThickness, 0.0035600001f);
  EXPECT_EQ(mil.session.state.groundSpacing, 0.31852001f);
  EXPECT_EQ(mil.session.state.surfaceUnitCm, 0.00254f);
  EXPECT_EQ(mil.session.geometry.epsilonR, 4.5f);

  // A 1.6 mm board in mm units.
  const DialogueRun mm({"1", "3", "1.6", "1", "4.5", "1", "50", "5"});
  EXPECT_EQ(mm.session.geometry.substrateHeight, 0.160000011f);
  EXPECT_EQ(mm.session.state.surfaceUnitCm, 0.1f);

  // No copper: t = 0 and b = 2h.
  const DialogueRun bare({"1", "4", "1.6", "0", "4.5", "1", "50", "5"});
  EXPECT_EQ(bare.session.geometry.copperThickness, 0.0f);
  EXPECT_EQ(bare.session.state.groundSpacing, 2.0f * 0.160000011f);
  EXPECT_EQ(bare.session.state.surfaceUnitCm, 1.0f);
}

TEST(Dialogue, SynthesisKeepsTheTargetAndDescribesTheWidthFound) {
  const DialogueRun run(kMicrostrip50 + std::vector<std::string>{"5"});
  const LineGeometry& g = run.session.geometry;
  const RunState& s = run.session.state;
  EXPECT_EQ(s.impedance, 50.0f);
  EXPECT_TRUE(matchesQuoted(g.widthRatio, "1.879942"));
  EXPECT_TRUE(matchesQuoted(s.widthCm, "0.296053"));
  EXPECT_TRUE(matchesQuoted(s.widthEntry, "116.5564"));
  EXPECT_TRUE(matchesQuoted(g.epsilonEff, "3.38776"));
  EXPECT_TRUE(matchesQuoted(g.effWidthRatio, "1.929257"));
}

TEST(Dialogue, DesignModeOtherThanTwoAsksTheImpedance) {
  for (const char* mode : {"", "1", "7", "-3"}) {
    SCOPED_TRACE(mode);
    const DialogueRun run({"1", "", "10", "1", "4.5", mode, "50", "5"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.str().find("ZL/\u03A9= "), std::string::npos);
    EXPECT_TRUE(matchesQuoted(run.session.state.widthCm, "0.0179643"));
  }
}

TEST(Dialogue, HeldFrequencyAndLossTangentSurviveAFreshStart) {
  const DialogueRun run(kMicrostrip50 + std::vector<std::string>{"1", "2.5", "0.015", "1", "4", "1",
                                                                 "", "10", "1", "4.5", "1", "50",
                                                                 "5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.session.state.frequencyGHz, 2.5f);
  EXPECT_EQ(run.session.state.lossTangent, 0.015f);
  EXPECT_EQ(run.session.state.lineKind, 1);
  // The fresh start shows no banner again.
  const std::string& screen = run.out.str();
  EXPECT_EQ(screen.find("Program KeloVard"), screen.rfind("Program KeloVard"));
}

TEST(Dialogue, RequestWithoutAFiniteResultLeavesBothRecordsAsTheyWere) {
  // The same run stopped at the menu, with and without a request that cannot
  // give a number in between: the records must be the same.
  const std::vector<std::string> before =
      kMicrostrip50 + std::vector<std::string>{"1", "1", "0.02", "1"};
  struct Row {
    const char* what;
    std::vector<std::string> request;
  };
  const Row rows[] = {
      {"zero impedance", {"3", "1", "0"}},
      {"zero width", {"3", "2", "0"}},
      {"zero width from the menu", {"", ""}},
      {"negative frequency", {"1", "-1", "0.03", "2"}},
  };
  const DialogueRun reference(before);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const DialogueRun run(before + row.request);
    EXPECT_EQ(run.status, 1);  // the input ends at the menu
    EXPECT_NE(run.out.str().find("     No valid result for these values.\nDo you want"),
              std::string::npos);
    EXPECT_EQ(run.session.geometry, reference.session.geometry);
    RunState expected = reference.session.state;
    expected.menuChoice = run.session.state.menuChoice;  // answered before the request
    EXPECT_EQ(run.session.state, expected);
  }
}

TEST(Dialogue, LineLengthWithoutAFinitePhaseLeavesTheNextRequestAsItWas) {
  // A line held at 1 GHz on a board in cm; a line-length request at a new
  // frequency whose length, 3E38 cm, has no finite phase; then a request at the
  // held frequency. That request must show what it shows without the failed
  // one in between: the failed request's frequency, case and open end are gone.
  struct Row {
    const char* what;
    std::vector<std::string> line;
    std::vector<std::string> failing;
    const char* phase;  // shown by the next request, at 1 GHz
  };
  const std::vector<std::string> microstrip = {"2", "2", "62", "1", "4.5", "1", "50"};
  const std::vector<std::string> stripline = {"1", "2", "10", "1", "4.5", "1", "50"};
  const Row rows[] = {
      {"microstrip, terminated", microstrip, {"2", "3", "1", "3E38"}, "84.2"},
      {"microstrip, open", microstrip, {"2", "3", "3", "3E38"}, "84.2"},
      {"stripline, terminated", stripline, {"2", "3", "1", "3E38"}, "95.6"},
      {"stripline, open", stripline, {"2", "3", "3", "3E38"}, "95.6"},
  };
  const std::vector<std::string> held = {"2", "1", "", "90"};
  const std::vector<std::string> next = {"2", "", "3", "3.75", "5"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const DialogueRun reference(row.line + held + next);
    const DialogueRun run(row.line + held + row.failing + next);
    ASSERT_EQ(reference.status, 0);
    EXPECT_EQ(run.status, 0);
    const std::string& screen = run.out.str();
    EXPECT_NE(screen.find("Line length /cm =      No valid result for these values.\n"),
              std::string::npos);
    // The next request, from its frequency question to the quit.
    const std::string& expected = reference.out.str();
    const std::string nextScreen = screen.substr(screen.rfind("Freq/GHz"));
    EXPECT_EQ(nextScreen, expected.substr(expected.rfind("Freq/GHz")));
    EXPECT_NE(nextScreen.find("Phase angle =   " + std::string(row.phase) + " deg"),
              std::string::npos);
    EXPECT_EQ(run.session.geometry, reference.session.geometry);
    EXPECT_EQ(run.session.state, reference.session.state);
  }
}

TEST(Dialogue, NegativeFrequencyStillGivesATerminatedLineLength) {
  // The length is finite, just negative, and does not fit its field.
  const DialogueRun run(kMicrostrip50 + std::vector<std::string>{"2", "-1", "", "90", "5"});
  EXPECT_EQ(run.session.state.frequencyGHz, -1.0f);
  EXPECT_NE(run.out.str().find("Line length =*********"), std::string::npos);
}

TEST(Dialogue, CaseCodeOutsideTheTableAsksAgain) {
  const DialogueRun run(kMicrostrip50 +
                        std::vector<std::string>{"2", "1", "4", "-1", "1", "1600", "5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.session.state.caseCode, 1);
  const std::string& screen = run.out.str();
  std::size_t tables = 0;
  for (auto at = screen.find("Select case:"); at != std::string::npos;
       at = screen.find("Select case:", at + 1)) {
    ++tables;
  }
  EXPECT_EQ(tables, 3u);
  EXPECT_NE(screen.find("Phase angle =   89.8 deg"), std::string::npos);
}

TEST(Dialogue, TerminatedLineDropsAnEarlierOpenEndExtension) {
  const DialogueRun run(kMicrostrip50 +
                        std::vector<std::string>{"2", "1", "2", "90", "2", "", "0", "90", "5"});
  EXPECT_EQ(run.session.state.endExtensionCm, 0.0f);
  // The open end's capacitance is kept, though not shown for a terminated line.
  EXPECT_TRUE(matchesQuoted(run.session.state.endCapacitancePf, "0.0742954"));
}

TEST(Dialogue, EndOfInputAtAnyQuestionEndsWithStatusOne) {
  for (std::size_t answered = 0; answered < kMicrostrip50.size(); ++answered) {
    SCOPED_TRACE(answered);
    const DialogueRun run(std::vector<std::string>(
        kMicrostrip50.begin(), kMicrostrip50.begin() + static_cast<std::ptrdiff_t>(answered)));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.str().empty());
  }
}

}  // namespace
}  // namespace kelovard
