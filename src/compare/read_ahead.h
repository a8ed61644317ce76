// The read-ahead of one compared file: one large read at a window's offset serves the
// windows that follow while they lie inside what it read.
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
  unsigned char* buffer() { return buffer_.get(); }

  // The window at offset when all of it lies inside what the last fill read; otherwise
  // null, also where the window reaches past the end of the file that fill saw.
  const unsigned char* window_at(std::int64_t offset) const {
    if (count_ < window_size_ || offset < start_) return nullptr;
    std::uint64_t into = static_cast<std::uint64_t>(offset - start_);
    if (into > count_ - window_size_) return nullptr;
    return buffer_.get() + into;
  }

  // The buffer now holds count bytes read at offset; returns the window there, its part
  // past the end of the file set to 0.
  const unsigned char* filled(std::int64_t offset, std::size_t count);
  // What the buffer held is no longer known.
  void forget() { count_ = 0; }

 private:
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t fill_size_ = 0;
  std::size_t window_size_;
  std::int64_t start_ = 0;
  std::size_t count_ = 0;
};

}  // namespace compare
