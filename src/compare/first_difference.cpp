#include "compare/first_difference.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace compare {

namespace {

std::uint64_t load(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The index, within a word, of the first differing byte of a non-zero xor.
std::size_t first_byte(std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(x)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(x)) / 8;
  }
}

// Each byte of the result is 0x80 where that byte of x is 0, and 0 elsewhere. The sum
// within each byte's low seven bits never carries into the next byte, so no byte is
// marked for its neighbour's sake.
std::uint64_t zero_bytes(std::uint64_t x) {
  constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
  return ~(((x & lows) + lows) | x | lows);
}

}  // namespace

std::size_t first_equal(const unsigned char* a, const unsigned char* b, std::size_t size) {
  // Blocks of 32 bytes: where every byte differs, one branch per block.
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    std::uint64_t z0 = zero_bytes(load(a + i) ^ load(b + i));
    std::uint64_t z1 = zero_bytes(load(a + i + 8) ^ load(b + i + 8));
    std::uint64_t z2 = zero_bytes(load(a + i + 16) ^ load(b + i + 16));
    std::uint64_t z3 = zero_bytes(load(a + i + 24) ^ load(b + i + 24));
    if ((z0 | z1 | z2 | z3) == 0) continue;
    if (z0 != 0) return i + first_byte(z0);
    if (z1 != 0) return i + 8 + first_byte(z1);
    if (z2 != 0) return i + 16 + first_byte(z2);
    return i + 24 + first_byte(z3);
  }
  for (; i + 8 <= size; i += 8) {
    std::uint64_t z = zero_bytes(load(a + i) ^ load(b + i));
    if (z != 0) return i + first_byte(z);
  }
  for (; i < size; ++i) {
    if (a[i] == b[i]) return i;
  }
  return size;
}

std::size_t first_difference(const unsigned char* a, const unsigned char* b, std::size_t size) {
  // The library's vectorised compare skips equal blocks fastest; the words below then
  // find the byte within the first block that differs.
  constexpr std::size_t block = 1024;
  std::size_t i = 0;
  while (i + block <= size && std::memcmp(a + i, b + i, block) == 0)
    i += block;
  if (i + block > size && std::memcmp(a + i, b + i, size - i) == 0) return size;
  // Blocks of 32 bytes: one branch per block keeps equal stretches fast.
  for (; i + 32 <= size; i += 32) {
    std::uint64_t x0 = load(a + i) ^ load(b + i);
    std::uint64_t x1 = load(a + i + 8) ^ load(b + i + 8);
    std::uint64_t x2 = load(a + i + 16) ^ load(b + i + 16);
    std::uint64_t x3 = load(a + i + 24) ^ load(b + i + 24);
    if ((x0 | x1 | x2 | x3) == 0) continue;
    if (x0 != 0) return i + first_byte(x0);
    if (x1 != 0) return i + 8 + first_byte(x1);
    if (x2 != 0) return i + 16 + first_byte(x2);
    return i + 24 + first_byte(x3);
  }
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x = load(a + i) ^ load(b + i);
    if (x != 0) return i + first_byte(x);
  }
  for (; i < size; ++i) {
    if (a[i] != b[i]) return i;
  }
  return size;
}

}  // namespace compare
