/*
 * Pins down how read_number turns the number at the start of a text into a double, and how
 * whole_number turns a double into a 64-bit integer. One table drives a parameterized test, so
 * each row runs and is reported as its own case. A row expects either a value or the message of a
 * NumberError. Separate tests cover what the table's equality check cannot show: the sign of zero,
 * and rounding with its limits.
 */
#include "run/read_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "run/listed_text_test_support.h"

namespace run {
namespace {

struct NumberCase {
  const char* text;
  // Not compared when error is set; those rows hold 0 as a filler.
  double value;
  const char* error = nullptr;  // the fatal message, when reading fails
};

// A case prints as its text in test listings.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << listed_text(c.text);
}

// Unsuffixed hex wraps by size: &H8000 is 32768 - 65536 = -32768 and &HFFFF is -1, while &HFFFF&
// stays 65535 and &H10000 is 65536.
const NumberCase number_cases[] = {
    {"", 0},
    {"1000", 1000},
    {"-5", -5},
    {"+7", 7},
    {"12AB", 12},
    {"1E3", 1000},
    {"1D3", 1000},
    {"1e3", 1000},
    {"25E-1", 2.5},
    {"1E", 1},
    {"1E+", 1},
    {"1.2.3", 1.2},
    {".", 0},
    {"-", 0},
    {"E5", 0},
    {"-0", 0},
    {".5", 0.5},
    {"5.", 5},
    {"100#", 100},
    {"100!", 100},
    {"&H1F", 31},
    {"&h1f", 31},
    {"&HFFFF", -1},
    {"&H8000", -32768},
    {"&HFFFF&", 65535},
    {"&H10000", 65536},
    {"&H80000000", -2147483648.0},
    {"&HFFFFFFFF", -1},
    {"&H-1", -1},
    {"&O17", 15},
    {"&17", 15},
    {"&18", 1},
    {"&H", 0},
    {"&", 0},
    {"&H400", 1024},
    {"20LINES", 20},
    {"32767%", 32767},
    {"-32768%", -32768},
    {"&HFFFF%", -1},
    {"2147483647&", 2147483647},
    {"123456789012345678", 123456789012345678.0},
    // Past 18 significant digits the rest only shift the point.
    {"1234567890123456789", 1234567890123456780.0},
    // 2^53 + 1 is halfway between two doubles: the ignored 19th digit must not round it up.
    {"9007199254740993.001", 9007199254740992.0},
    {"0.0000000000000000001234567890123456789", 1.23456789012345678e-19},
    {"1E-999", 0},
    {"0E999", 0},
    {"-&H1", 0, "Type mismatch"},
    {"99999%", 0, "Type mismatch"},
    {"-32769%", 0, "Type mismatch"},
    {"1.5%", 0, "Type mismatch"},
    {"1E2%", 0, "Type mismatch"},
    {"%", 0, "Type mismatch"},
    {"&H%", 0, "Type mismatch"},
    {"&H10000%", 0, "Type mismatch"},
    {"2147483648&", 0, "Type mismatch"},
    {"1E999", 0, "Overflow"},
    {"-1E309", 0, "Overflow"},
    {"&H100000000", 0, "Overflow"},
};

class ReadNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsTheNumberAtTheStart) {
  const NumberCase& c = GetParam();
  std::optional<double> value;
  std::string error;
  try {
    value = read_number(c.text);
  } catch (const NumberError& e) {
    error = e.what();
  }
  // If a refusal is expected but reading succeeds, error is still empty and the comparison fails.
  if (c.error) {
    EXPECT_EQ(error, c.error) << "text '" << c.text << "'";
  } else {
    // ASSERT leaves the test here, so the empty optional is not dereferenced below.
    ASSERT_TRUE(value.has_value()) << "text '" << c.text << "' failed with " << error;
    EXPECT_EQ(*value, c.value) << "text '" << c.text << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadNumberTest, testing::ValuesIn(number_cases));

TEST(NegativeZeroTest, ReadsAsPlainZero) {
  // -0.0 == 0.0 holds, so the "-0" row would pass with either sign; signbit tells them apart.
  EXPECT_FALSE(std::signbit(read_number("-0.0")));
  EXPECT_FALSE(std::signbit(read_number("-")));
}

TEST(WholeNumberTest, RoundsHalvesToEvenAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(whole_number(2.5), 2);
  EXPECT_EQ(whole_number(3.5), 4);
  EXPECT_EQ(whole_number(-2.5), -2);
  EXPECT_EQ(whole_number(2.4999), 2);
  EXPECT_EQ(whole_number(4500000000.0), 4500000000);
  // -2^63 is the lowest value that fits; +2^63, on the next line, is one past INT64_MAX.
  EXPECT_EQ(whole_number(-9223372036854775808.0), INT64_MIN);
  EXPECT_THROW(whole_number(9223372036854775808.0), NumberError);
  EXPECT_THROW(whole_number(1e300), NumberError);
  EXPECT_THROW(whole_number(-1e19), NumberError);
}

}  // namespace
}  // namespace run
