#include "report/byte_runs.h"

#include <bit>
#include <cstring>

namespace report {

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080;

std::uint64_t load(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// A word of a ^ b with 0x80 in each byte that is not zero, and 0 in each that is.
std::uint64_t nonzero_bytes(std::uint64_t x) {
  // Per byte, without carries between them: the low seven bits plus 0x7F reach the high
  // bit when any is set; the byte's own high bit is or-ed in.
  return (((x & ~high_bits) + (~high_bits)) | x) & high_bits;
}

// The index, within a word, of the first byte whose mark is set; the mark is non-zero.
std::int64_t first_marked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(marks) / 8;
  } else {
    return std::countl_zero(marks) / 8;
  }
}

}  // namespace

std::int64_t count_differing(const unsigned char* a, const unsigned char* b, std::int64_t length) {
  std::int64_t count = 0;
  std::int64_t i = 0;
  for (; i + 8 <= length; i += 8)
    count += std::popcount(nonzero_bytes(load(a + i) ^ load(b + i)));
  for (; i < length; ++i)
    count += a[i] != b[i] ? 1 : 0;
  return count;
}

std::int64_t next_differing(const unsigned char* a, const unsigned char* b, std::int64_t from,
                            std::int64_t length) {
  std::int64_t i = from;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t marks = nonzero_bytes(load(a + i) ^ load(b + i));
    if (marks != 0) return i + first_marked(marks);
  }
  for (; i < length; ++i) {
    if (a[i] != b[i]) return i;
  }
  return length;
}

std::int64_t next_equal(const unsigned char* a, const unsigned char* b, std::int64_t from,
                        std::int64_t length) {
  std::int64_t i = from;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t marks = ~nonzero_bytes(load(a + i) ^ load(b + i)) & high_bits;
    if (marks != 0) return i + first_marked(marks);
  }
  for (; i < length; ++i) {
    if (a[i] == b[i]) return i;
  }
  return length;
}

}  // namespace report
