/*
 * Checks the number writers against tables of values and expected texts, with cases at the limits
 * where a sign, a width or a digit count changes. The signed writers go through text_of, which
 * builds a string from the returned length, so a wrong length fails as a wrong text does.
 */
#include "report/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace report {
namespace {

// The text of a number as the char-buffer writers give it.
template <typename Writer>
std::string text_of(Writer writer, std::int64_t n) {
  char text[number_text_room];
  return std::string(text, writer(n, text));
}

TEST(TextTest, DecimalTextHasASignPositionAndAllDigits) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, " 0"},
      {7, " 7"},
      {255, " 255"},
      {9999999, " 9999999"},
      {12345678, " 12345678"},
      {100000000, " 100000000"},
      {2147483647, " 2147483647"},
      {4500000000, " 4500000000"},
      {-5, "-5"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& [n, text] : cases)
    EXPECT_EQ(text_of(decimal_text, n), text) << n;
}

TEST(TextTest, HexTextIsUpperCaseWithoutLeadingZeros) {
  // The -1 row expects eight digits because negative numbers are cut to 32 bits; 4500000000 needs
  // nine, as positive ones are not cut.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {10, "A"},
      {15, "F"},
      {255, "FF"},
      {4095, "FFF"},
      {123456, "1E240"},
      {268435455, "FFFFFFF"},
      {268435456, "10000000"},
      {4500000000, "10C388D00"},
      {-1, "FFFFFFFF"},
  };
  for (const auto& [n, text] : cases)
    EXPECT_EQ(text_of(hex_text, n), text) << n;
}

TEST(TextTest, OffsetFieldIsRightAlignedInEightPlacesOrOverflows) {
  // 99999999 just fills the field. 100000000, and -10000000 with its sign, need nine places and so
  // begin with '%'.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "       0"},
      {10, "      10"},
      {123456, "  123456"},
      {99999999, "99999999"},
      {100000000, "%100000000"},
      {1000000000, "%1000000000"},
      {4500000000, "%4500000000"},
      {INT64_MAX, "%9223372036854775807"},
      {-1, "      -1"},
      {-10000000, "%-10000000"},
  };
  for (const auto& [n, text] : cases)
    EXPECT_EQ(text_of(offset_field_text, n), text) << n;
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
    // UINT64_MAX has twenty digits and fills this buffer exactly, as nothing is written after
    // them.
    char digits[20];
    EXPECT_EQ(std::string(digits, unsigned_digits(n, digits)), text) << n;
  }
}

}  // namespace
}  // namespace report
