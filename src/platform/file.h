// Read-only access to files by descriptor: open without side effects, measure, read at an
// offset. Every failure comes back as an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// fd is valid when error is 0.
struct OpenResult {
  int fd = -1;
  int error = 0;
};

// Opens an existing regular file or block device for reading only. Anything else
// (directory, FIFO, socket, character device, missing or empty name) fails at once:
// nothing is created, truncated, locked, and no open can block.
OpenResult open_for_reading(const std::string& name);

struct LengthResult {
  std::int64_t length = 0;
  int error = 0;
  bool seek_failed = false;  // the length of a block device comes from a seek
};

LengthResult length_of(int fd);

struct ReadResult {
  std::size_t count = 0;  // bytes that arrived; fewer than asked only at the end of the file
  int error = 0;
};

// Reads up to size bytes at offset, retrying short reads and interruptions.
ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer, std::size_t size);

// A stretch of a file as its file system tells it: data, or a hole that reads as zeros.
struct Extent {
  bool hole = false;
  std::int64_t end = 0;  // the first offset past the stretch
};

// The stretch that holds offset: data up to the next hole, or a hole up to the next data.
// A hole with no data after it goes on past the end of the file, to the largest offset.
// Where the file system does not tell (or the question fails), all is data.
Extent extent_at(int fd, std::int64_t offset);

void close_file(int fd);

}  // namespace platform
