// The real program at every question of the dialogue, given an answer that
// cannot be read and given the end of the input.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::string both;  // standard output and error written to one file, in order
};

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the program with `answers` as its standard input; `outPath` and
// `errPath` may name the same file, which then holds both streams in order.
int spawnProgram(const std::string& inPath, const std::string& outPath,
                 const std::string& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (errPath == outPath) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  char program[] = KELOVARD_PROGRAM;
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus)) return -1;
  return WEXITSTATUS(wstatus);
}

Outcome run(const std::string& answers) {
  const std::string base =
      testing::TempDir() + "kelovard-every-question-" + std::to_string(::getpid());
  { std::ofstream(base + ".in", std::ios::binary) << answers; }
  Outcome outcome;
  outcome.status = spawnProgram(base + ".in", base + ".out", base + ".err");
  outcome.out = slurp(base + ".out");
  outcome.err = slurp(base + ".err");
  const int again = spawnProgram(base + ".in", base + ".both", base + ".both");
  EXPECT_EQ(again, outcome.status);
  outcome.both = slurp(base + ".both");
  for (const char* suffix : {".in", ".out", ".err", ".both"}) std::remove((base + suffix).c_str());
  return outcome;
}

std::string report(const std::string& reason) {
  return "\nError: cannot read the answer: " + reason + ".\n";
}

const std::string kIntegerEnded = "the input ended before a whole number was given";
const std::string kRealEnded = "the input ended before a number was given";
const std::string kNotInteger = "the answer is not a whole number from -32768 to 32767";
const std::string kNotReal = "the answer is not a number, or is too large";

struct Question {
  const char* name;
  const char* answersBefore;  // the answers that lead to the question
  const char* prompt;         // what the screen ends with while the answer is awaited
  bool integer;
  // For a repeatable question, the first line of the form that is shown again.
  const char* repeatedFormStart;
};

const Question kQuestions[] = {
    {"line kind", "", "Stripline (1) or Microstrip (2) ? ", true, "Stripline (1)"},
    {"units", "2\n", "   ? ", true, "Select units:"},
    {"thickness", "2\n\n", "dielectric thickness /mil= ", false, nullptr},
    {"copper weight", "2\n\n62\n", "Copper weight, oz/in.= ", false, nullptr},
    {"permittivity", "2\n\n62\n1\n", "Board rel.epsilon = ", false, nullptr},
    {"design mode", "2\n\n62\n1\n4.5\n", "(2) ZL for given width ? ", true, nullptr},
    {"impedance", "2\n\n62\n1\n4.5\n1\n", "ZL/\u03A9= ", false, nullptr},
    {"width", "2\n\n62\n1\n4.5\n2\n", "Width/mil= ", false, nullptr},
    {"main menu", "2\n\n62\n1\n4.5\n1\n50\n", "(5) or quit    ? ", true, "Do you want"},
    {"frequency", "2\n\n62\n1\n4.5\n1\n50\n1\n", "Freq/GHz = ", false, nullptr},
    {"loss tangent", "2\n\n62\n1\n4.5\n1\n50\n1\n1\n", "tan delta = ", false, nullptr},
    {"copper kind", "2\n\n62\n1\n4.5\n1\n50\n1\n1\n0.02\n",
     "Copper: rolled (1) or electroplated (2)? ", true, nullptr},
    {"case", "2\n\n62\n1\n4.5\n1\n50\n2\n1\n", "\u2502  1     3        ? ", true, nullptr},
    {"phase", "2\n\n62\n1\n4.5\n1\n50\n2\n1\n0\n", "Phase angle [deg]= ", false, nullptr},
    {"length", "2\n\n62\n1\n4.5\n1\n50\n2\n1\n1\n", "Line length /mil= ", false, nullptr},
};

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(EveryQuestion, EndOfInputAndUnreadableAnswers) {
  for (const Question& question : kQuestions) {
    SCOPED_TRACE(question.name);
    const std::string ended = report(question.integer ? kIntegerEnded : kRealEnded);

    // The input ends while the question waits: status 1 and a report, always.
    const Outcome atEnd = run(question.answersBefore);
    ASSERT_TRUE(endsWith(atEnd.out, question.prompt)) << atEnd.out;
    EXPECT_EQ(atEnd.status, 1);
    EXPECT_EQ(atEnd.err, ended);
    // Nothing is written after the report.
    EXPECT_EQ(atEnd.both, atEnd.out + atEnd.err);

    const Outcome unreadable = run(std::string(question.answersBefore) + "x\n");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.both, unreadable.out + unreadable.err);
    if (question.repeatedFormStart != nullptr) {
      // The form comes again below one empty line; then the input ends.
      const std::string form = atEnd.out.substr(atEnd.out.rfind(question.repeatedFormStart));
      EXPECT_EQ(unreadable.out, atEnd.out + "\n" + form);
      EXPECT_EQ(unreadable.err, report(kIntegerEnded));
    } else {
      // Every other question ends the run at once, with nothing more on the screen.
      EXPECT_EQ(unreadable.out, atEnd.out);
      EXPECT_EQ(unreadable.err, report(question.integer ? kNotInteger : kNotReal));
    }
  }
}

}  // namespace
