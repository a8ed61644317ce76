// Where output finally goes: a descriptor (standard output, standard error), or a test's
// capture; and what a write that fails means to the run.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "platform/output.h"

namespace device {

// Where the console's bytes finally go: standard output, or a test's capture.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(const char* data, std::size_t size) = 0;
  // Sends block's bytes as write would. A sink that writes beside the run may keep block
  // itself and leave in its place a buffer of its own, of at least block's capacity, whose
  // size and bytes are unspecified: the caller's next block then needs no copy.
  virtual void hand_over(std::string& block) { write(block.data(), block.size()); }
  // Everything written has gone out, and a failure met on the way has been told as write
  // tells it. Only a sink that writes beside the run has anything to wait for.
  virtual void settle() {}
};

// The reader of redirected output has gone (a closed pipe): the run has nobody to write
// for any more and ends.
class ReaderGone final : public std::exception {};

// Standard output, or any other descriptor. A write that fails otherwise (a full disk,
// say) is dropped: output that cannot be delivered is no error of the run, but the first
// such failure is told once on error_fd, so that a report cut short does not pass for a
// whole one.
class DescriptorSink final : public OutputSink {
 public:
  explicit DescriptorSink(int fd, int error_fd = platform::standard_error)
      : fd_(fd), error_fd_(error_fd) {}
  // Throws ReaderGone at the first write that finds the reader gone; drops every write
  // after it.
  void write(const char* data, std::size_t size) override;
  // Some of what was written has not arrived.
  bool incomplete() const { return reader_gone_ || failure_told_; }

  int fd() const { return fd_; }
  bool reader_gone() const { return reader_gone_; }
  // A write of the descriptor made elsewhere ended with error (an errno, 0 for none): it
  // means what it would have meant here, a ReaderGone thrown included.
  void written(int error);

 private:
  int fd_;
  int error_fd_;
  bool reader_gone_ = false;
  bool failure_told_ = false;
};

}  // namespace device
