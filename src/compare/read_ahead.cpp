#include "compare/read_ahead.h"

#include <cstring>
#include <new>

namespace compare {

ReadAhead::ReadAhead(std::size_t size, std::size_t window_size) : window_size_(window_size) {
  if (size < window_size) return;
  buffer_.reset(new (std::nothrow) unsigned char[size]);
  if (!buffer_) return;
  size_ = size;
  fill_size_ = first_fill < window_size ? window_size : first_fill;
  if (fill_size_ > size_) fill_size_ = size_;
}

const unsigned char* ReadAhead::filled(std::int64_t offset, std::size_t count) {
  start_ = offset;
  count_ = count;
  fill_size_ = fill_size_ > size_ / 2 ? size_ : fill_size_ * 2;
  if (count < window_size_) std::memset(buffer_.get() + count, 0, window_size_ - count);
  return buffer_.get();
}

}  // namespace compare
