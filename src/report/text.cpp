/*
 * Writes 64-bit integers as text into a caller's buffer, with no terminating zero, and returns the
 * number of characters written. Digits are made lowest first in a local array and then copied out
 * reversed. The decimal and offset writers share one digit routine, which gets the magnitude so
 * that the sign is handled apart.
 */
#include "report/text.h"

#include <cstring>

namespace report {

std::size_t unsigned_digits(std::uint64_t n, char* out) {
  // Twenty places hold the longest value, 18446744073709551615.
  char reversed[20];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = reversed[count - 1 - i];
  return count;
}

namespace {

std::uint64_t magnitude(std::int64_t n) {
  // Negating in unsigned arithmetic also covers the most negative value.
  return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

}  // namespace

std::size_t decimal_text(std::int64_t n, char* out) {
  out[0] = n < 0 ? '-' : ' ';
  return 1 + unsigned_digits(magnitude(n), out + 1);
}

std::string decimal_text(std::int64_t n) {
  char text[number_text_room];
  return std::string(text, decimal_text(n, text));
}

std::size_t hex_text(std::int64_t n, char* out) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // A negative number keeps only its low 32 bits, so -1 gives FFFFFFFF; others keep all 64.
  std::uint64_t value = n < 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint64_t>(n);
  char reversed[16];
  std::size_t count = 0;
  do {
    reversed[count++] = digits[value & 15];
    value >>= 4;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = reversed[count - 1 - i];
  return count;
}

std::string hex_text(std::int64_t n) {
  char text[number_text_room];
  return std::string(text, hex_text(n, text));
}

std::size_t offset_field_text(std::int64_t n, char* out) {
  char digits[20];
  std::size_t count = unsigned_digits(magnitude(n), digits);
  std::size_t needed = count + (n < 0 ? 1 : 0);
  std::size_t length = 0;
  // The sign takes one of the eight places: -1 gets six spaces, while -10000000 needs nine places
  // and gets '%' instead of padding.
  if (needed <= 8) {
    std::memset(out, ' ', 8 - needed);
    length = 8 - needed;
  } else {
    out[length++] = '%';
  }
  if (n < 0) out[length++] = '-';
  std::memcpy(out + length, digits, count);
  return length + count;
}

}  // namespace report
