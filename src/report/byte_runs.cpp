#include "report/byte_runs.h"

#include <bit>
#include <cstddef>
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

// 0x80 in each byte where the words at a and b hold the same byte, 0 elsewhere.
std::uint64_t equal_bytes(const unsigned char* a, const unsigned char* b) {
  return ~nonzero_bytes(load(a) ^ load(b)) & high_bits;
}

// The index, within a word, of the first byte that is not zero; the word is not zero.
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
  // The library's vectorised compare skips equal blocks fastest; the words below then
  // find the byte within the first block that differs.
  constexpr std::int64_t block = 1024;
  std::int64_t i = from;
  while (i + block <= length && std::memcmp(a + i, b + i, block) == 0)
    i += block;
  if (i + block > length && i < length &&
      std::memcmp(a + i, b + i, static_cast<std::size_t>(length - i)) == 0)
    return length;
  // Blocks of 32 bytes: one branch per block keeps equal stretches fast.
  for (; i + 32 <= length; i += 32) {
    std::uint64_t x0 = load(a + i) ^ load(b + i);
    std::uint64_t x1 = load(a + i + 8) ^ load(b + i + 8);
    std::uint64_t x2 = load(a + i + 16) ^ load(b + i + 16);
    std::uint64_t x3 = load(a + i + 24) ^ load(b + i + 24);
    if ((x0 | x1 | x2 | x3) == 0) continue;
    if (x0 != 0) return i + first_marked(x0);
    if (x1 != 0) return i + 8 + first_marked(x1);
    if (x2 != 0) return i + 16 + first_marked(x2);
    return i + 24 + first_marked(x3);
  }
  for (; i + 8 <= length; i += 8) {
    std::uint64_t x = load(a + i) ^ load(b + i);
    if (x != 0) return i + first_marked(x);
  }
  for (; i < length; ++i) {
    if (a[i] != b[i]) return i;
  }
  return length;
}

std::int64_t next_equal(const unsigned char* a, const unsigned char* b, std::int64_t from,
                        std::int64_t length) {
  // Blocks of 32 bytes: where every byte differs, one branch per block.
  std::int64_t i = from;
  for (; i + 32 <= length; i += 32) {
    std::uint64_t z0 = equal_bytes(a + i, b + i);
    std::uint64_t z1 = equal_bytes(a + i + 8, b + i + 8);
    std::uint64_t z2 = equal_bytes(a + i + 16, b + i + 16);
    std::uint64_t z3 = equal_bytes(a + i + 24, b + i + 24);
    if ((z0 | z1 | z2 | z3) == 0) continue;
    if (z0 != 0) return i + first_marked(z0);
    if (z1 != 0) return i + 8 + first_marked(z1);
    if (z2 != 0) return i + 16 + first_marked(z2);
    return i + 24 + first_marked(z3);
  }
  for (; i + 8 <= length; i += 8) {
    std::uint64_t z = equal_bytes(a + i, b + i);
    if (z != 0) return i + first_marked(z);
  }
  for (; i < length; ++i) {
    if (a[i] == b[i]) return i;
  }
  return length;
}

}  // namespace report
