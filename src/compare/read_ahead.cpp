/*
 * Manages the buffers of one file's read-ahead; the reading itself is the caller's. The caller
 * reads into a buffer, then reports it through filled or take_spare, which set the stretch that
 * later windows are served from.
 */
#include "compare/read_ahead.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace compare {

ReadAhead::ReadAhead(std::size_t size, std::size_t window_size) : window_size_(window_size) {
  if (size < window_size) return;
  buffer_.reset(allocate(size));
  if (!buffer_) return;
  front_ = buffer_.get();
  size_ = size;
  fill_size_ = first_fill < window_size ? window_size : first_fill;
  if (fill_size_ > size_) fill_size_ = size_;
}

const unsigned char* ReadAhead::filled(std::int64_t offset, std::size_t count) {
  start_ = offset;
  count_ = count;
  // Comparing with half the size caps the doubling: for size 100000, 65536 goes straight to
  // 100000.
  fill_size_ = fill_size_ > size_ / 2 ? size_ : fill_size_ * 2;
  // Clears what an earlier fill may have left behind a short read.
  if (count < window_size_) std::memset(front_ + count, 0, window_size_ - count);
  return front_;
}

unsigned char* ReadAhead::allocate(std::size_t size) {
  constexpr std::size_t page = 4096;
  // aligned_alloc takes a size that is a whole number of its alignment.
  std::size_t pages = (size + page - 1) / page;
  return static_cast<unsigned char*>(std::aligned_alloc(page, pages * page));
}

void ReadAhead::Free::operator()(unsigned char* buffer) const {
  std::free(buffer);
}

unsigned char* ReadAhead::spare() {
  if (!spare_ && !spare_refused_ && size_ > 0) {
    spare_.reset(allocate(size_));
    // A refusal is remembered, so later calls do not try again.
    spare_refused_ = !spare_;
    back_ = spare_.get();
  }
  return back_;
}

const unsigned char* ReadAhead::take_spare(std::int64_t start, std::int64_t offset) {
  if (!spare_ || offset < start) return nullptr;
  if (static_cast<std::uint64_t>(offset - start) > size_ - window_size_) return nullptr;
  // Only the pointers trade places; each buffer keeps its owner.
  std::swap(front_, back_);
  start_ = start;
  count_ = size_;
  return front_ + (offset - start);
}

}  // namespace compare
