// The decimal or hexadecimal digits of an offset that goes up by one from line to line, as
// a dense listing writes them: counted up in place instead of made anew for each line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device/text.h"

namespace report {

// The last eight digits are the bytes of a word held in a register, the least significant
// digit in the lowest byte, each digit d as the byte 256 - base + d: the top digit is 0xFF,
// so adding one carries through the top digits as a binary carry through 0xFF bytes. The
// digits before the last eight change once in base^8 steps and are kept as text. The
// digits go out in whole-word stores: a copy from digits just stored byte by byte would
// wait for those stores to land.
template <unsigned base>
class CountingDigits {
  static_assert(base == 10 || base == 16);

 public:
  // put writes up to this many bytes past the digits, for what follows to write over.
  static constexpr std::size_t overrun = 7;

  explicit CountingDigits(std::int64_t n) { set(n); }

  // Writes the digits at out (upper-case hexadecimal) and returns their count.
  std::size_t put(char* out) const {
    std::uint64_t text = last_eight();
    if (high_size_ == 0) {
      // Leading zeros are left out; a value of 0 keeps its last digit.
      std::size_t zeros = leading_zeros();
      store(out, text >> (8 * zeros));
      return 8 - zeros;
    }
    std::memcpy(out, high_text_, sizeof high_text_);
    store(out + high_size_, text);
    return high_size_ + 8;
  }

  // The last eight digits as text, leading zeros included, the first in the lowest byte.
  std::uint64_t last_eight() const { return as_text(low_); }
  // How many of the last eight digits are leading zeros: at most 7, a value of 0 keeping
  // its last digit; without regard to the digits before them.
  std::size_t leading_zeros() const {
    std::uint64_t digits = low_ ^ (ones * bias);
    return static_cast<std::size_t>(std::countl_zero(digits | 1)) / 8;
  }

  // Stores the 8 bytes of a word at at, the lowest first.
  static void store(char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(at, &word, sizeof word);
  }

  // The lines this value and the ones after it can put before next would carry past the
  // last eight digits: a new CountingDigits of the offset then goes on from there.
  std::int64_t lines_left() const { return low_span - low_value_; }

  // One up; only while lines_left() is more than 1.
  void next() {
    ++low_;
    ++low_value_;
    // The bytes the carry passed through are 0 now, the only ones without their top bit.
    std::uint64_t carried = (~low_ & (ones * 0x80)) >> 7;
    low_ += carried * bias;
  }

 private:
  static constexpr std::uint64_t ones = 0x0101010101010101u;
  static constexpr std::uint64_t bias = 256 - base;
  static constexpr std::int64_t low_span = base == 10 ? 100000000 : std::int64_t{1} << 32;

  // The digit bytes of a word as text, the most significant digit in the lowest byte.
  static std::uint64_t as_text(std::uint64_t word) {
    std::uint64_t digits = word - ones * bias;
    if constexpr (base == 16) {
      // '0' to '9', and 'A' to 'F' for the values from 10 on.
      std::uint64_t letters = ((digits + ones * 6) >> 4) & ones;
      digits += letters * ('A' - '9' - 1);
    }
    return __builtin_bswap64(digits + ones * '0');
  }

  void set(std::int64_t n) {
    std::int64_t high = n / low_span;
    low_value_ = n % low_span;
    std::int64_t low = low_value_;
    for (int i = 0; i < 8; ++i) {
      low_ |= (bias + static_cast<std::uint64_t>(low % base)) << (8 * i);
      low /= base;
    }
    if (high > 0) {
      high_size_ = base == 10
                       ? device::unsigned_digits(static_cast<std::uint64_t>(high), high_text_)
                       : device::hex_text(high, high_text_);
    }
  }

  std::uint64_t low_ = 0;
  std::int64_t low_value_ = 0;  // the offset % base^8
  // The digits before the last eight, none below base^8: at most 11 decimal digits (below
  // 2^63 / 10^8), 8 hexadecimal ones.
  char high_text_[16] = {};
  std::size_t high_size_ = 0;
};

}  // namespace report
