#pragma once
// Stream buffers over the process's file descriptors that keep the system's
// reason when a read or a write fails, so a lost answer or a lost result line
// can be reported as what it is (a full disk, a closed stream, a directory).

#include <array>
#include <cstddef>
#include <streambuf>
#include <system_error>

namespace kelovard {

/// A stream buffer that can tell why its last transfer failed.
class FailureReporting {
 public:
  /// The system's reason for the first failed transfer; empty while none failed.
  virtual std::error_code failure() const = 0;

 protected:
  ~FailureReporting() = default;
};

/// The system's reason a stream failed, when its buffer can tell one.
std::error_code streamFailure(const std::streambuf* buffer);

/// Buffered reading from a file descriptor. A failed read ends the input and is
/// kept as `failure()`; an interrupted read is retried.
class FileDescriptorInput final : public std::streambuf, public FailureReporting {
 public:
  explicit FileDescriptorInput(int fd) : fd_(fd) {}
  std::error_code failure() const override { return failure_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::error_code failure_;
  std::array<char, 65536> buffer_{};
};

/// Buffered writing to a file descriptor. Once a write fails nothing more is
/// written; the failure is kept as `failure()` and shows as a bad stream.
class FileDescriptorOutput final : public std::streambuf, public FailureReporting {
 public:
  explicit FileDescriptorOutput(int fd);
  ~FileDescriptorOutput() override;
  FileDescriptorOutput(const FileDescriptorOutput&) = delete;
  FileDescriptorOutput& operator=(const FileDescriptorOutput&) = delete;
  std::error_code failure() const override { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  std::error_code failure_;
  std::array<char, 65536> buffer_{};
};

}  // namespace kelovard
