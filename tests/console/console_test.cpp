/*
 * Exercises Console over in-memory streams, checking where line ends fall and how a run ends. Text
 * is written without its line end, and a later write or read supplies the one still owed. An
 * answer that could be read cancels the debt, because Enter has already moved the cursor down. A
 * run ends by throwing RunEnded, so the tests catch it and look at its status and at the two
 * output streams. The last test swaps the string streams for two linked buffers that show whether
 * the prompt was flushed before the read.
 */
#include "console/console.h"

#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace kelovard {
namespace {

// Console over string streams, with what it wrote to each.
struct ConsoleFixture {
  explicit ConsoleFixture(const std::string& answers) : in(answers) {}
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  // Must stay the last member: members are built in declaration order, and the console is given
  // the three streams above it.
  Console console{in, out, err};
};

TEST(ConsoleLines, LineEndIsWrittenWhenTheNextLineBegins) {
  ConsoleFixture f("");
  f.console.writeLine("first");
  EXPECT_EQ(f.out.str(), "first");
  // An empty line still pays the line end owed by "first" and then owes its own, which "third"
  // pays. Hence two line ends in a row, and none after "third".
  f.console.writeLine("");
  f.console.writeLine("third");
  EXPECT_EQ(f.out.str(), "first\n\nthird");
}

TEST(ConsoleLines, ReadableAnswerPutsTheNextLineRightBelowIt) {
  ConsoleFixture f("12\n");
  f.console.writePrompt("Q ? ");
  EXPECT_EQ(f.console.readInteger(false), 12);
  f.console.writeLine("next");
  // The Enter key ended the answer's line; no line end is owed.
  EXPECT_EQ(f.out.str(), "Q ? next");
}

TEST(ConsoleLines, UnreadableRepeatableAnswerLeavesOneEmptyLine) {
  ConsoleFixture f("x\n3\n");
  f.console.writePrompt("Q ? ");
  EXPECT_EQ(f.console.readInteger(true), std::nullopt);
  // The failed read leaves a line end owed although Enter was pressed, so this prompt writes "\n"
  // first. On a terminal that shows as one blank line between the two questions.
  f.console.writePrompt("Q ? ");
  EXPECT_EQ(f.console.readInteger(true), 3);
  EXPECT_EQ(f.out.str(), "Q ? \nQ ? ");
  EXPECT_EQ(f.err.str(), "");
}

TEST(ConsoleLines, ReadAfterAPlainLineStartsANewLine) {
  ConsoleFixture f("1\n");
  f.console.writeLine("not a prompt");
  EXPECT_FLOAT_EQ(f.console.readReal(), 1.0f);
  // The read itself paid the line end here, since nothing was written after the plain line.
  EXPECT_EQ(f.out.str(), "not a prompt\n");
}

TEST(ConsoleEnd, QuitWritesTheMessageOnItsOwnLineWithStatusZero) {
  ConsoleFixture f("5\n");
  f.console.writePrompt("menu ? ");
  ASSERT_EQ(f.console.readInteger(true), 5);
  try {
    f.console.endRun();
    FAIL() << "endRun returned";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  // The answer 5 was readable, so no line end comes before the message. The one after it is
  // written by endRun, as no later line will supply it.
  EXPECT_EQ(f.out.str(), "menu ? Stop - Program terminated.\n");
}

TEST(ConsoleEnd, UnreadableOrMissingAnswersEndTheRunWithStatusOne) {
  struct Row {
    const char* answers;
    bool integer;
    bool repeatable;
  };
  const Row rows[] = {
      {"abc\n", false, false},  // a real that is not a number
      {"3.5\n", true, false},   // an integer question that does not repeat
      {"", true, true},         // end of input, even where the question repeats
      {"", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answers);
    ConsoleFixture f(row.answers);
    f.console.writePrompt("Q ? ");
    try {
      if (row.integer) {
        f.console.readInteger(row.repeatable);
      } else {
        f.console.readReal();
      }
      ADD_FAILURE() << "the read returned";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, 1);
    }
    const std::string report = f.err.str();
    // Stops the test before front() and back() could be called on an empty string.
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report.front(), '\n');
    EXPECT_EQ(report.back(), '\n');
    EXPECT_NE(report.find("answer"), std::string::npos);
    // The report goes to the error stream alone, so its leading line end, not one on the output
    // stream, moves it below the prompt.
    EXPECT_EQ(f.out.str(), "Q ? ");
  }
}

// An output buffer that shows only what has been flushed, and an input buffer
// that notes what was on the screen when the answer was read.
class ScreenBuffer : public std::stringbuf {
 public:
  std::string screen;

 protected:
  // Runs when the stream is flushed. Text that is written but not flushed stays out of screen.
  int sync() override {
    screen = str();
    return 0;
  }
};

class AnswerBuffer : public std::streambuf {
 public:
  AnswerBuffer(std::string answer, const ScreenBuffer& screen)
      : answer_(std::move(answer)), screen_(screen) {}
  std::string screenWhenRead;

 protected:
  // Called when the reader has no characters left. The first call copies the screen and then hands
  // over the whole answer, and later calls report end of input. The answer needs at least one
  // character, because the first one is returned.
  int_type underflow() override {
    if (served_) return traits_type::eof();
    screenWhenRead = screen_.screen;
    served_ = true;
    setg(answer_.data(), answer_.data(), answer_.data() + answer_.size());
    return traits_type::to_int_type(answer_[0]);
  }

 private:
  std::string answer_;
  const ScreenBuffer& screen_;
  bool served_ = false;
};

TEST(ConsoleLines, PromptIsFlushedBeforeTheAnswerIsAwaited) {
  ScreenBuffer screen;
  AnswerBuffer answers("7\n", screen);
  // This stream is not tied to the output stream, so reading from it flushes nothing by itself and
  // the flush has to come from Console.
  std::istream in(&answers);
  std::ostream out(&screen);
  std::ostringstream err;
  Console console(in, out, err);
  console.writeLine("line");
  console.writePrompt("Q ? ");
  EXPECT_EQ(console.readInteger(false), 7);
  EXPECT_EQ(answers.screenWhenRead, "line\nQ ? ");
}

}  // namespace
}  // namespace kelovard
