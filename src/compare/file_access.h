// The two compared files: the open sequence, their lengths, and windows of 10000 bytes
// read at any offset. Failures after the open sequence come back as FileError.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/file.h"
#include "report/console.h"

namespace compare {

constexpr std::size_t window_size = 10000;
using WindowBuffer = std::array<unsigned char, window_size>;

// The file operations, replaceable so that tests can make them fail.
class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual platform::OpenResult open(const std::string& name) = 0;
  virtual platform::LengthResult length(int fd) = 0;
  virtual platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                                       std::size_t size) = 0;
  virtual void close(int fd) = 0;
};

FileLayer& posix_file_layer();

// A file operation that failed after both files were opened: the run ends with the
// fatal report, showing message and place.
class FileError : public std::runtime_error {
 public:
  FileError(std::string message, std::string place)
      : std::runtime_error(message), message_(std::move(message)), place_(std::move(place)) {}
  const std::string& message() const { return message_; }
  const std::string& place() const { return place_; }

 private:
  std::string message_;
  std::string place_;
};

// The fatal report's message for an errno of a read or a length.
std::string read_failure_message(int error);

enum class OpenFailure { none, file1, file2 };

class ComparedFiles {
 public:
  explicit ComparedFiles(FileLayer& layer);
  ~ComparedFiles();
  ComparedFiles(const ComparedFiles&) = delete;
  ComparedFiles& operator=(const ComparedFiles&) = delete;

  // Opens file 1, then file 2; file 2 is not touched when file 1 fails.
  OpenFailure open_files(const std::string& file1_name, const std::string& file2_name);

  // which is 1 or 2.
  std::int64_t file_length(int which);
  void read_window(int which, std::int64_t offset);
  const WindowBuffer& window(int which) const { return windows_[which - 1]; }

  // Closing a file that is not open does nothing.
  void close_all();

 private:
  bool open_one(int which, const std::string& name);

  FileLayer& layer_;
  int fds_[2] = {-1, -1};
  WindowBuffer windows_[2];
};

// The open-error report of file 1 (with its bell) or file 2.
void put_open_error(report::Console& console, OpenFailure failure, const std::string& name);

}  // namespace compare
