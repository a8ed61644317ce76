// How whole numbers become text: a sign position before decimal digits, upper-case
// hexadecimal, and the 8-place offset field; where text holds valid UTF-8, and the escape
// of a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace device {

// Enough for a sign and the 20 digits of any 64-bit magnitude, or a marker,
// a sign and those digits.
constexpr std::size_t number_text_room = 24;

// Writes the sign position ('-' or a blank) and the digits; returns the length.
std::size_t decimal_text(std::int64_t n, char* out);

// The hexadecimal digit of a value 0 to 15, upper case as the reports write it.
constexpr char hex_digit(unsigned value) {
  return "0123456789ABCDEF"[value & 15];
}
// The same in lower case, as escapes write it.
constexpr char lower_hex_digit(unsigned value) {
  return value < 10 ? hex_digit(value) : static_cast<char>(hex_digit(value) - 'A' + 'a');
}

// Upper-case hexadecimal digits without leading zeros. A negative value gives the
// digits of its 32-bit two's complement.
std::size_t hex_text(std::int64_t n, char* out);

// The number right-aligned in 8 places, or '%' and all its digits when it needs more.
std::size_t offset_field_text(std::int64_t n, char* out);

// The digits of a magnitude, most significant first; returns the count.
std::size_t unsigned_digits(std::uint64_t n, char* out);

// The length of the valid UTF-8 sequence at text[at]: 1 for ASCII, 2 to 4 for a sequence
// in shortest form that is no surrogate and at most U+10FFFF, 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// The code point of the valid UTF-8 sequence of length bytes at text[at], length as
// utf8_sequence_length tells it.
char32_t utf8_code_point(std::string_view text, std::size_t at, std::size_t length);

// \uXXXX: a code point up to U+FFFF in four upper-case hexadecimal digits, as JSON and the
// error lines write a character that is unsafe to show.
void append_unicode_escape(char32_t c, std::string& out);

}  // namespace device
