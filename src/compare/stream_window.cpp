/*
 * Holds a run of the stream in one buffer: count_ bytes from begin_ on, the first being the
 * stream's byte start_. window_at drops what lies before the offset asked for, then has read_more
 * append until the window is full or the stream ends. Dropped bytes cannot be had again, so
 * offsets must not go back.
 */
#include "compare/stream_window.h"

#include <algorithm>
#include <cstring>

#include "compare/file_access.h"
#include "platform/verify.h"

namespace compare {

StreamWindow::StreamWindow(std::size_t window_size, std::size_t capacity)
    : window_size_(window_size),
      capacity_(std::max(capacity, 2 * window_size)),
      buffer_(std::make_unique<unsigned char[]>(capacity_)) {}

bool StreamWindow::read_more(FileLayer& layer, int fd, std::size_t room, int& error) {
  platform::ReadResult got = layer.read_next(fd, buffer_.get() + begin_ + count_, room);
  if (got.error != 0) {
    error = got.error;
    return false;
  }
  // No bytes and no error is the end: with start_ 10000 and count_ 5000, length_ becomes 15000.
  if (got.count == 0) {
    ended_ = true;
    length_ = start_ + static_cast<std::int64_t>(count_);
  }
  count_ += got.count;
  return true;
}

StreamWindow::Window StreamWindow::window_at(FileLayer& layer, int fd, std::int64_t offset) {
  platform::verify(offset >= start_);
  auto held_end = start_ + static_cast<std::int64_t>(count_);
  if (offset <= held_end) {
    auto dropped = static_cast<std::size_t>(offset - start_);
    begin_ += dropped;
    count_ -= dropped;
    start_ = offset;
  } else {
    // A skip: what lies before offset is read and dropped.
    begin_ = 0;
    count_ = 0;
    start_ = held_end;
    while (!ended_ && start_ < offset) {
      std::size_t room =
          static_cast<std::size_t>(std::min(offset - start_, static_cast<std::int64_t>(capacity_)));
      int error = 0;
      if (!read_more(layer, fd, room, error)) return {nullptr, error, start_};
      start_ += static_cast<std::int64_t>(count_);
      count_ = 0;
    }
    // Past the end nothing is held: the window reads as zeros.
    start_ = offset;
  }
  // Leaves a whole window's room after begin_, so the reads below never ask for 0 bytes, whose
  // empty result would pass for the end.
  if (begin_ + window_size_ > capacity_) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, count_);
    begin_ = 0;
  }
  while (count_ < window_size_ && !ended_) {
    int error = 0;
    if (!read_more(layer, fd, capacity_ - begin_ - count_, error))
      return {nullptr, error, start_ + static_cast<std::int64_t>(count_)};
  }
  // Bytes of earlier reads may still lie here.
  if (count_ < window_size_) std::memset(buffer_.get() + begin_ + count_, 0, window_size_ - count_);
  return {buffer_.get() + begin_, 0, 0};
}

}  // namespace compare
