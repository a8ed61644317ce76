#include "compare/read_ahead.h"

#include <cstring>
#include <new>

namespace compare {

ReadAhead::ReadAhead(std::size_t size, std::size_t window_size) : window_size_(window_size) {
  if (size < window_size) return;
  buffer_.reset(new (std::nothrow) unsigned char[size]);
  if (buffer_) size_ = size;
}

const unsigned char* ReadAhead::filled(std::int64_t offset, std::size_t count) {
  start_ = offset;
  count_ = count;
  if (count < window_size_) std::memset(buffer_.get() + count, 0, window_size_ - count);
  return buffer_.get();
}

}  // namespace compare
