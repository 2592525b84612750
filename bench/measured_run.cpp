#include "measured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace kelovard::bench {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The child's peak resident size starts from the pages the parent has resident
// at the fork (the kernel carries them over into the child's high-water mark),
// so the callers keep no large buffer while a child runs.
// Standard error of the child: this process's own (-1), or the file `errorPath`.
int openError(const std::string& errorPath) {
  if (errorPath.empty()) return -1;
  const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (error < 0) fail("open " + errorPath);
  return error;
}

pid_t start(const std::string& program, const std::vector<std::string>& arguments, int input,
            int output, int error) {
  // The argument vector is made before the fork: the child only execs.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // A child that writes into a closed pipe ends by the signal, as in a shell.
    signal(SIGPIPE, SIG_DFL);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(126);
    if (error >= 0 && dup2(error, STDERR_FILENO) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

Measured reap(pid_t pid, Clock::time_point started) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail("wait4");
  }
  Measured measured;
  measured.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  measured.peakKib = usage.ru_maxrss;
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return measured;
}

}  // namespace

Measured runOnFiles(const std::string& program, const std::string& inputPath,
                    const std::string& outputPath) {
  return runOnFiles(program, {}, inputPath, outputPath, "");
}

Measured runOnFiles(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& inputPath, const std::string& outputPath,
                    const std::string& errorPath) {
  const int input = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) fail("open " + inputPath);
  const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) fail("open " + outputPath);
  const int error = openError(errorPath);
  const Clock::time_point started = Clock::now();
  const pid_t pid = start(program, arguments, input, output, error);
  close(input);
  close(output);
  if (error >= 0) close(error);
  return reap(pid, started);
}

Measured runPiped(const std::string& program, const Feed& feed, const Drain& drain) {
  return runPiped(program, {}, feed, drain, "");
}

Measured runPiped(const std::string& program, const std::vector<std::string>& arguments,
                  const Feed& feed, const Drain& drain, const std::string& errorPath) {
  // A child that stops reading early must not end this process by the signal.
  signal(SIGPIPE, SIG_IGN);
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) < 0 || pipe2(fromChild, O_CLOEXEC) < 0) fail("pipe2");
  const int error = openError(errorPath);
  const Clock::time_point started = Clock::now();
  const pid_t pid = start(program, arguments, toChild[0], fromChild[1], error);
  close(toChild[0]);
  close(fromChild[1]);
  if (error >= 0) close(error);
  if (fcntl(toChild[1], F_SETFL, O_NONBLOCK) < 0) fail("fcntl");

  bool feeding = true;
  bool inputCut = false;
  std::string chunk;
  std::size_t written = 0;
  std::array<char, 1 << 16> buffer;
  for (;;) {
    if (feeding && written == chunk.size()) {
      chunk.clear();
      written = 0;
      if (!feed(chunk)) {
        close(toChild[1]);
        feeding = false;
      }
    }
    std::array<pollfd, 2> fds{{{fromChild[0], POLLIN, 0}, {toChild[1], POLLOUT, 0}}};
    if (poll(fds.data(), feeding ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (feeding && (fds[1].revents & (POLLOUT | POLLERR)) != 0) {
      const ssize_t n = write(toChild[1], chunk.data() + written, chunk.size() - written);
      if (n >= 0) {
        written += static_cast<std::size_t>(n);
      } else if (errno == EPIPE) {
        close(toChild[1]);
        feeding = false;
        inputCut = true;
      } else if (errno != EAGAIN && errno != EINTR) {
        fail("write to the child");
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(fromChild[0], buffer.data(), buffer.size());
      if (n < 0 && errno != EINTR) fail("read from the child");
      if (n > 0) drain(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      if (n == 0) break;  // the child has closed its output: it has ended
    }
  }
  if (feeding) {
    close(toChild[1]);
    inputCut = true;
  }
  close(fromChild[0]);
  Measured measured = reap(pid, started);
  measured.inputCut = inputCut;
  return measured;
}

}  // namespace kelovard::bench
