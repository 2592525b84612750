#include "console/system_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"

namespace kelovard {
namespace {

// An output that takes `room` characters and then fails as a full disk does.
class FillingOutput final : public std::streambuf, public FailureReporting {
 public:
  explicit FillingOutput(std::size_t room) : room_(room) {}
  std::error_code failure() const override { return failure_; }
  std::string written;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (written.size() == room_) {
      failure_ = std::error_code(ENOSPC, std::system_category());
      return traits_type::eof();
    }
    written.push_back(traits_type::to_char_type(c));
    return c;
  }

 private:
  std::size_t room_;
  std::error_code failure_;
};

int runEnds(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunEnded& ended) {
    return ended.status;
  }
  ADD_FAILURE() << "the run did not end";
  return -1;
}

TEST(StreamFailures, OutputThatCannotBeWrittenEndsTheRunAtTheNextRead) {
  FillingOutput buffer(4);
  std::ostream out(&buffer);
  std::istringstream in("1\n");
  std::ostringstream err;
  Console console(in, out, err);
  console.writePrompt("Q ? ");  // fits
  EXPECT_EQ(console.readInteger(false), 1);
  console.writePrompt("R ? ");  // does not fit: lost results are not a success
  EXPECT_EQ(runEnds([&] { console.readInteger(false); }), 1);
  EXPECT_EQ(err.str(), "\nError: cannot write the output: No space left on device.\n");
}

TEST(StreamFailures, QuitWhoseLastLineIsLostEndsWithStatusOne) {
  const std::string prompt = "menu ? ";
  FillingOutput buffer(prompt.size() + 4);  // the menu shows; the end message does not fit
  std::ostream out(&buffer);
  std::istringstream in("5\n");
  std::ostringstream err;
  Console console(in, out, err);
  console.writePrompt(prompt);
  ASSERT_EQ(console.readInteger(true), 5);
  EXPECT_EQ(runEnds([&] { console.endRun(); }), 1);
  EXPECT_EQ(err.str(), "\nError: cannot write the output: No space left on device.\n");
}

TEST(StreamFailures, FileDescriptorsKeepTheSystemsReason) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    FileDescriptorOutput output(full);
    std::ostream out(&output);
    out << "lost" << std::flush;
    EXPECT_FALSE(out);
    EXPECT_EQ(output.failure(), std::error_code(ENOSPC, std::system_category()));
  }
  ::close(full);

  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  FileDescriptorInput input(directory);
  std::istream in(&input);
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  console.writePrompt("Q ? ");
  // A read error is not the end of the input: the report gives its reason.
  EXPECT_EQ(runEnds([&] { console.readReal(); }), 1);
  EXPECT_EQ(err.str(), "\nError: cannot read the answer: Is a directory.\n");
  ::close(directory);
}

TEST(StreamFailures, FileDescriptorOutputWritesEverythingInOrder) {
  char path[] = "/tmp/kelovard-streams-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  std::string expected;
  {
    FileDescriptorOutput output(file);
    std::ostream out(&output);
    // Several buffers' worth, so the buffer drains while it is written.
    for (int i = 0; i < 10000; ++i) {
      const std::string line = std::to_string(i) + " line of the screen\n";
      expected += line;
      out << line;
      if (i % 100 == 0) out << std::flush;
    }
    out << std::flush;
    EXPECT_TRUE(out);
    EXPECT_FALSE(output.failure());
  }
  ASSERT_EQ(::lseek(file, 0, SEEK_SET), 0);
  FileDescriptorInput input(file);
  std::istream in(&input);
  const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ::close(file);
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace kelovard
