// Read-only access to files by descriptor: open without side effects, measure, read at an
// offset. Every failure comes back as an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What a name turned out to be.
// unsized: a regular file whose size says 0 although it holds bytes (as in /proc and /sys,
// and on some FUSE file systems), which can only be read front to back.
enum class FileKind {
  regular,
  block_device,
  directory,
  pipe,
  socket,
  character_device,
  unsized,
  other
};

// "a pipe", "a directory", ...: the kind as a sentence names it.
std::string_view kind_name(FileKind kind);

// How a name may be read.
enum class OpenAs {
  // A regular file or block device, read at any offset; anything else is refused.
  file,
  // Those as files; a pipe or FIFO, a socket, a character device, an unsized file as a
  // stream. The name "-" is standard input, always a stream.
  file_or_stream,
  // A stream, whatever the name is (a file whose size says nothing, as in /proc); "-" is
  // standard input.
  stream,
};

// fd is valid when error is 0; kind is known whenever the name could be looked at.
struct OpenResult {
  int fd = -1;
  int error = 0;
  FileKind kind = FileKind::other;
  bool stream = false;  // read front to back with read_next, never at an offset
};

// Opens an existing name for reading only, as `as` allows. A file is opened without side
// effects: nothing is created, truncated, locked, and the open cannot block. A kind that
// `as` does not allow fails with EISDIR (a directory) or EINVAL, its kind told. A regular
// file of size 0 is tried for a first byte: one that has it is unsized, a stream; an
// empty one stays an empty file. A FIFO
// read as a stream waits in its open for a writer, as every reader of one does.
OpenResult open_for_reading(const std::string& name, OpenAs as = OpenAs::file);

// Whether something of that name exists (a dangling link included); nothing is opened.
bool name_exists(const std::string& name);

// Whether name is the file standard input holds: "-" where dash_is_input, or any name of
// the very file or pipe on descriptor 0 (/dev/stdin, the redirected file's own name).
bool names_standard_input(const std::string& name, bool dash_is_input);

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

// One read of a stream: up to size bytes, as many as have arrived (waiting for the first
// one); count 0 at its end. Interruptions are retried.
ReadResult read_next(int fd, unsigned char* buffer, std::size_t size);

// A stretch of a file as its file system tells it: data, or a hole that reads as zeros.
struct Extent {
  bool hole = false;
  std::int64_t end = 0;  // the first offset past the stretch
};

// The stretch that holds offset: data up to the next hole, or a hole up to the next data.
// A hole with no data after it goes on past the end of the file, to the largest offset.
// Where the file system does not tell (or the question fails), all is data.
Extent extent_at(int fd, std::int64_t offset);

// Whether two descriptors read the same file (the same device and inode), as two names of
// one pipe do.
bool same_file(int fd1, int fd2);

void close_file(int fd);

}  // namespace platform
