/*
 * Turns 64-bit integers into decimal, hexadecimal and fixed-width text, and checks, decodes and
 * escapes Unicode characters. The number writers fill a buffer the caller provides, add no
 * terminating zero and return the length written. Both signed decimal forms split off the sign,
 * then share one digit loop over the magnitude. For UTF-8, the length check comes first, since the
 * decoder relies on its result and checks nothing itself.
 */
#include "device/text.h"

#include <bit>
#include <cstring>

#include "platform/verify.h"

namespace device {

namespace {

// "00" to "99": two digits per division.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

// Digits are found lowest first, so they fill a local buffer from its end and are then copied to
// the front of out. 12345 stores "45", then "23", then the single digit "1". The 20 places just
// hold the largest 64-bit value.
std::size_t unsigned_digits(std::uint64_t n, char* out) {
  char digits[20];
  char* end = digits + sizeof digits;
  char* p = end;
  while (n >= 100) {
    std::uint64_t pair = n % 100;
    n /= 100;
    p -= 2;
    std::memcpy(p, digit_pairs + 2 * pair, 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, digit_pairs + 2 * n, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  std::size_t count = static_cast<std::size_t>(end - p);
  std::memcpy(out, p, count);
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

std::size_t hex_text(std::int64_t n, char* out) {
  std::uint64_t value = n < 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint64_t>(n);
  // Rounds the bit count up to whole hex digits: 255 has 8 bits and gives 2, 256 has 9 and gives
  // 3. Zero has no bits, yet needs one digit.
  std::size_t count = value == 0 ? 1 : static_cast<std::size_t>((std::bit_width(value) + 3) / 4);
  for (std::size_t i = count; i-- > 0; value >>= 4)
    out[i] = hex_digit(static_cast<unsigned>(value & 15));
  return count;
}

// Reads the lead byte unconditionally, so at must be below text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
    if (lead == 0xED) high = 0x9F;  // above are the surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // Must precede the reads below, which would otherwise run past a sequence cut off by the end of
  // the text.
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

char32_t utf8_code_point(std::string_view text, std::size_t at, std::size_t length) {
  auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
  };
  // ASCII is returned whole, because the mask below would drop its bit 6.
  if (length == 1) return byte(0);
  // The lead byte keeps 7 - length bits of the value, each following byte 6.
  char32_t value = byte(0) & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i)
    value = (value << 6) | (byte(i) & 0x3Fu);
  return value;
}

void append_unicode_escape(char32_t c, std::string& out) {
  // Keeps hex_text to four digits, so digits cannot overflow and 4 - count cannot wrap.
  platform::verify(c <= 0xFFFF);
  char digits[4];
  std::size_t count = hex_text(static_cast<std::int64_t>(c), digits);
  out += "\\u";
  out.append(4 - count, '0');
  out.append(digits, count);
}

std::size_t offset_field_text(std::int64_t n, char* out) {
  char digits[20];
  std::size_t count = unsigned_digits(magnitude(n), digits);
  // The sign takes one of the 8 places: -10000000 needs 9 and becomes "%-10000000".
  std::size_t needed = count + (n < 0 ? 1 : 0);
  std::size_t length = 0;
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

}  // namespace device
