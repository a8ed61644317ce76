// Runs the built duoscan binary as a child process and captures what it writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace e2e {

struct RunResult {
  std::string output;      // every byte written to standard output, in order
  std::string errors;      // every byte written to standard error
  bool exited = false;     // ended by exit, not by a signal or the timeout
  int exit_status = -1;    // meaningful when exited
  bool timed_out = false;  // killed because it ran too long
};

struct RunRequest {
  std::vector<std::string> arguments;    // without the program name; passed as they stand
  std::string working_directory;         // empty: the current one
  std::string input_path = "/dev/zero";  // standard input is opened from this path; empty:
                                         // standard input is closed
  int timeout_seconds = 20;
  // NAME=value entries added to the environment duoscan inherits.
  std::vector<std::string> environment;
  // Standard output: a pipe the test reads; with output_path set, that file opened for
  // writing (/dev/full, say); with output_closed, closed (as `>&-` leaves it).
  std::string output_path;
  bool output_closed = false;
  // Standard error is a pipe whose reader has gone before duoscan starts: every write
  // there fails with EPIPE.
  bool errors_reader_gone = false;
  // Standard error is standard output's pipe, as `2>&1` makes it: output then holds both
  // streams in the order they were written, and errors stays empty.
  bool errors_with_output = false;
  // A command that runs duoscan in its turn, its first word a full path (prlimit with its
  // options, say); empty: none.
  std::vector<std::string> launcher;
};

// Runs duoscan with standard output and standard error on pipes; never uses a shell.
RunResult run_duoscan(const RunRequest& request);

// duoscan running as a child while the test watches: its standard output and standard
// error on pipes that the test reads as it goes, for runs whose course matters (output
// that must arrive while the run goes on, a reader that goes away, what a wait costs).
class RunningDuoscan {
 public:
  explicit RunningDuoscan(const RunRequest& request);
  ~RunningDuoscan();  // kills the child if it still runs
  RunningDuoscan(const RunningDuoscan&) = delete;
  RunningDuoscan& operator=(const RunningDuoscan&) = delete;

  // Reads output until it holds text or timeout_ms pass; returns whether it holds.
  bool wait_for_output(std::string_view text, std::int64_t timeout_ms);
  // Reads whatever arrives during duration_ms.
  void read_for(std::int64_t duration_ms);
  // Reads until the child has closed both pipes (it has ended), at most timeout_ms.
  void read_to_the_end(std::int64_t timeout_ms);
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

  // Closes the test's end of the output pipe: the child's next write there fails.
  void close_output();
  bool running();
  // Waits at most timeout_ms for the child to stop (SIGSTOP); true once it has.
  bool wait_until_stopped(std::int64_t timeout_ms);
  // Lets a stopped child go on.
  void resume();
  // Waits at most timeout_ms for the child to end; true once it has exited by itself
  // (not by a signal), with its status in exit_status().
  bool wait_for_exit(std::int64_t timeout_ms);
  int exit_status() const { return exit_status_; }
  // Processor time, user and system, the child has used so far.
  std::int64_t cpu_milliseconds() const;

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  int error_fd_ = -1;
  std::string output_;
  std::string errors_;
  bool ended_ = false;
  int exit_status_ = -1;
};

// The bytes of a file, for key files and fixtures.
std::string bytes_of(std::initializer_list<int> values);

}  // namespace e2e
