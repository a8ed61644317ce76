// Runs the built duoscan binary as a child process and captures what it writes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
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
  // A command that runs duoscan in its turn, its first word a full path (prlimit with its
  // options, say); empty: none.
  std::vector<std::string> launcher;
};

// Runs duoscan with standard output and standard error on pipes; never uses a shell.
RunResult run_duoscan(const RunRequest& request);

// The bytes of a file, for key files and fixtures.
std::string bytes_of(std::initializer_list<int> values);

}  // namespace e2e
