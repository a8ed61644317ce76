// Runs the built duoscan binary as a child process and captures what it writes; makes the
// fixture files it compares in a fresh temporary directory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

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
};

// Runs duoscan with standard output and standard error on pipes; never uses a shell.
RunResult run_duoscan(const RunRequest& request);

// The bytes of a file, for key files and fixtures.
std::string bytes_of(std::initializer_list<int> values);

// A fresh directory under the temporary directory, removed with everything in it when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string path_of(const std::string& name) const;

  // Writes a regular file holding exactly these bytes; returns its full path.
  std::string make_file(const std::string& name, const std::string& content) const;
  // A file of this length that holds no data blocks (all bytes 0), made with truncate.
  std::string make_sparse(const std::string& name, std::int64_t length) const;
  // Overwrites bytes of an existing file at an offset, keeping the file sparse elsewhere.
  void write_at(const std::string& name, std::int64_t offset, const std::string& bytes) const;
  std::string make_fifo(const std::string& name) const;
  std::string make_directory(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace e2e
