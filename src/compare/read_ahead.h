// The read-ahead of one compared file: one large read at a window's offset serves the
// windows that follow while they lie inside what it read. A second buffer can take the
// stretch after it, read beside the scan, to serve the windows from there on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace compare {

class ReadAhead {
 public:
  static constexpr std::size_t default_size = std::size_t{256} * 1024;
  // The first fill reads this much at most, each later one twice as much as the one
  // before, up to the size: a run that ends early (a difference near the start, --quiet)
  // reads and touches little, a long one soon reads in large steps.
  static constexpr std::size_t first_fill = std::size_t{64} * 1024;

  // size 0, or a buffer that cannot be had, leaves every window to an exact read.
  ReadAhead(std::size_t size, std::size_t window_size);

  bool usable() const { return buffer_ != nullptr; }
  // How much the next fill is to read.
  std::size_t fill_size() const { return fill_size_; }
  unsigned char* buffer() { return front_; }

  // The window at offset when all of it lies inside what the last fill read; otherwise
  // null, also where the window reaches past the end of the file that fill saw.
  const unsigned char* window_at(std::int64_t offset) const {
    if (count_ < window_size_ || offset < start_) return nullptr;
    std::uint64_t into = static_cast<std::uint64_t>(offset - start_);
    if (into > count_ - window_size_) return nullptr;
    return front_ + into;
  }

  // The buffer now holds count bytes read at offset; returns the window there, its part
  // past the end of the file set to 0.
  const unsigned char* filled(std::int64_t offset, std::size_t count);
  // What the buffer held is no longer known.
  void forget() { count_ = 0; }

  // Whether the last fill read all it asked for, at the largest size: the file goes on
  // past it, and the next stretch is worth reading ahead of the windows.
  bool filled_whole() const { return count_ == size_ && size_ > 0; }
  std::size_t size() const { return size_; }
  // Where the next stretch starts: at the first window that does not lie inside what the
  // last fill read.
  std::int64_t next_start() const {
    return start_ + static_cast<std::int64_t>(count_ - window_size_) + 1;
  }
  // The second buffer, made at the first call; null when it cannot be had.
  unsigned char* spare();
  // The second buffer now holds size() bytes read at start, and becomes the one windows
  // are served from; returns the window at offset, or null (nothing changed) when it does
  // not lie inside them.
  const unsigned char* take_spare(std::int64_t start, std::int64_t offset);

 private:
  struct Free {
    void operator()(unsigned char* buffer) const;
  };
  // Buffers start at a page: the kernel copies into one that does not at a fraction of
  // the speed on some processors. Not from new: a buffer that cannot be had only means no
  // reading ahead, never the report of a failed allocation.
  static unsigned char* allocate(std::size_t size);
  std::unique_ptr<unsigned char[], Free> buffer_;
  std::unique_ptr<unsigned char[], Free> spare_;
  // The two trade places: windows are served from front_, back_ is read into beside.
  unsigned char* front_ = nullptr;
  unsigned char* back_ = nullptr;
  bool spare_refused_ = false;
  std::size_t size_ = 0;
  std::size_t fill_size_ = 0;
  std::size_t window_size_;
  std::int64_t start_ = 0;
  std::size_t count_ = 0;
};

}  // namespace compare
