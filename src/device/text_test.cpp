#include "device/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace device {
namespace {

// The text of a number as the char-buffer writers give it.
template <typename Writer>
std::string text_of(Writer writer, std::int64_t n) {
  char text[number_text_room];
  return std::string(text, writer(n, text));
}

TEST(TextTest, EachNumberInDecimalHexAndTheOffsetField) {
  // Decimal: a sign position and all digits. Hex: upper case without leading zeros, a
  // negative value as its 32-bit two's complement. Offset field: right-aligned in 8
  // places, or '%' and all digits when it needs more.
  struct Case {
    std::int64_t n;
    const char* decimal;
    const char* hex;
    const char* offset_field;
  };
  const Case cases[] = {
      {0, " 0", "0", "       0"},
      {7, " 7", "7", "       7"},
      {10, " 10", "A", "      10"},
      {15, " 15", "F", "      15"},
      {255, " 255", "FF", "     255"},
      {4095, " 4095", "FFF", "    4095"},
      {123456, " 123456", "1E240", "  123456"},
      {9999999, " 9999999", "98967F", " 9999999"},
      {12345678, " 12345678", "BC614E", "12345678"},
      {99999999, " 99999999", "5F5E0FF", "99999999"},
      {100000000, " 100000000", "5F5E100", "%100000000"},
      {268435455, " 268435455", "FFFFFFF", "%268435455"},
      {268435456, " 268435456", "10000000", "%268435456"},
      {1000000000, " 1000000000", "3B9ACA00", "%1000000000"},
      {2147483647, " 2147483647", "7FFFFFFF", "%2147483647"},
      {4500000000, " 4500000000", "10C388D00", "%4500000000"},
      {INT64_MAX, " 9223372036854775807", "7FFFFFFFFFFFFFFF", "%9223372036854775807"},
      {-1, "-1", "FFFFFFFF", "      -1"},
      {-5, "-5", "FFFFFFFB", "      -5"},
      {-10000000, "-10000000", "FF676980", "%-10000000"},
      {INT64_MIN, "-9223372036854775808", "0", "%-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(decimal_text, c.n), c.decimal) << c.n;
    EXPECT_EQ(text_of(hex_text, c.n), c.hex) << c.n;
    EXPECT_EQ(text_of(offset_field_text, c.n), c.offset_field) << c.n;
  }
}

TEST(TextTest, UnsignedDigitsHaveNoSignAndNoLeadingZeros) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {1000000007, "1000000007"},
      {UINT64_MAX, "18446744073709551615"},
  };
  for (const auto& [n, text] : cases) {
    char digits[20];
    EXPECT_EQ(std::string(digits, unsigned_digits(n, digits)), text) << n;
  }
}

}  // namespace
}  // namespace device
