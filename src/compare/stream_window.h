// The windows of a file read as a stream: front to back, once, each window from what has
// arrived, with nothing read beyond what a window needs. A window before the last one
// cannot be had again; one further on reads and drops the bytes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file.h"

namespace compare {

class FileLayer;

class StreamWindow {
 public:
  // Room for two windows and then some: a window rarely needs its bytes moved.
  static constexpr std::size_t default_capacity = std::size_t{128} * 1024;

  // capacity holds at least two windows.
  explicit StreamWindow(std::size_t window_size, std::size_t capacity = default_capacity);

  struct Window {
    const unsigned char* bytes = nullptr;  // window_size bytes, 0 past the stream's end
    int error = 0;                         // a read that failed: bytes is null
    std::int64_t error_offset = 0;         // the stream offset that read began at
  };
  // The window_size bytes from offset on; offset is not before the last window's.
  Window window_at(FileLayer& layer, int fd, std::int64_t offset);

  bool ended() const { return ended_; }
  // The stream's length, once it has ended.
  std::int64_t length() const { return length_; }

 private:
  // Reads once at the end of what is held; false with the error when the read failed.
  bool read_more(FileLayer& layer, int fd, std::size_t room, int& error);

  std::size_t window_size_;
  std::size_t capacity_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t begin_ = 0;   // where the byte at start_ is held
  std::size_t count_ = 0;   // bytes held from start_ on
  std::int64_t start_ = 0;  // the stream offset of the first byte held
  bool ended_ = false;
  std::int64_t length_ = -1;
};

}  // namespace compare
