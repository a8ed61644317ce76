/*
 * Steps CountingDigits up from chosen offsets in base 10 and base 16 and compares the text with
 * literal digits. after_steps advances a counter and put_checked reads its text out of a guarded
 * buffer, so a stray write fails the same case as a wrong digit. A separate table checks
 * lines_left(), the limit on next() that the stepped cases must respect.
 */
#include "report/counting_digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>

namespace report {
namespace {

// steps must stay below lines_left() of start in both bases, since next() may not carry out of the
// last eight digits: 99999990 allows 9 at most.
struct CountCase {
  std::int64_t start;
  int steps;
  const char* decimal;  // the digits after the steps
  const char* hex;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase.
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.start << " + " << c.steps;
}

// The digits put, with whatever put wrote past them checked: bytes before out and from
// the overrun on are left alone.
template <unsigned base>
std::string put_checked(const CountingDigits<base>& digits) {
  // Room for 8 guard bytes, the 19 digits of the largest offset and the 7 bytes of overrun, with
  // guards left after them.
  char buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  char* out = buffer + 8;
  std::size_t count = digits.put(out);
  for (const char* p = buffer; p < out; ++p)
    EXPECT_EQ(*p, '#') << "before the digits";
  for (const char* p = out + count + CountingDigits<base>::overrun; p < std::end(buffer); ++p)
    EXPECT_EQ(*p, '#') << "past the overrun";
  return std::string(out, count);
}

template <unsigned base>
std::string after_steps(std::int64_t start, int steps) {
  CountingDigits<base> digits(start);
  for (int i = 0; i < steps; ++i)
    digits.next();
  return put_checked(digits);
}

class CountingDigitsTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountingDigitsTest, StepsGiveTheDigitsOfTheOffsetReached) {
  const CountCase& c = GetParam();
  EXPECT_EQ(after_steps<10>(c.start, c.steps), c.decimal);
  EXPECT_EQ(after_steps<16>(c.start, c.steps), c.hex);
}

// For 99 + 1 in decimal the two low bytes are 0xFF; the carry turns both to 0 and raises the third
// from 0xF6 to 0xF7, then next() puts 0xF6 back into both, which reads as 100.
INSTANTIATE_TEST_SUITE_P(
    Carries, CountingDigitsTest,
    testing::Values(CountCase{0, 0, "0", "0"}, CountCase{0, 1, "1", "1"},
                    CountCase{9, 1, "10", "A"}, CountCase{15, 1, "16", "10"},
                    CountCase{99, 1, "100", "64"}, CountCase{255, 1, "256", "100"},
                    CountCase{999, 1, "1000", "3E8"}, CountCase{4095, 1, "4096", "1000"},
                    CountCase{12345, 17, "12362", "304A"},
                    CountCase{9999999, 1, "10000000", "989680"},
                    CountCase{99999990, 9, "99999999", "5F5E0FF"},
                    CountCase{0xFFFFFFE, 1, "268435455", "FFFFFFF"},
                    CountCase{0xFFFFFFF, 1, "268435456", "10000000"},
                    CountCase{0xFFFFFFF0, 15, "4294967295", "FFFFFFFF"},
                    // Past the last eight digits: the digits before them come first, the
                    // last eight in full.
                    CountCase{100000000, 0, "100000000", "5F5E100"},
                    CountCase{1000000000, 9, "1000000009", "3B9ACA09"},
                    CountCase{1000000009, 1, "1000000010", "3B9ACA0A"},
                    CountCase{1099999990, 9, "1099999999", "4190AAFF"},
                    CountCase{0x100000000, 0, "4294967296", "100000000"},
                    CountCase{0x100000009, 1, "4294967306", "10000000A"},
                    CountCase{0x1FFFFFFF0, 15, "8589934591", "1FFFFFFFF"},
                    CountCase{9223372036854775800, 7, "9223372036854775807", "7FFFFFFFFFFFFFFF"}));

struct LinesLeftCase {
  std::int64_t offset;
  std::int64_t decimal;
  std::int64_t hex;
};

TEST(CountingDigitsTest, LinesLeftEndBeforeTheLastEightDigitsCarry) {
  // Each count is the base's span less the offset's remainder: 4294967295 leaves 94967295 in
  // decimal, so 100000000 - 94967295 = 5032705, while in hexadecimal it is the last value before
  // the carry and leaves 1.
  const LinesLeftCase cases[] = {
      {0, 100000000, 4294967296},         {99999999, 1, 4194967297},
      {100000000, 100000000, 4194967296}, {4294967295, 5032705, 1},
      {999999999, 1, 3294967297},         {9223372036854775807, 100000000 - 54775807, 1},
  };
  for (const LinesLeftCase& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(CountingDigits<10>(c.offset).lines_left(), c.decimal);
    EXPECT_EQ(CountingDigits<16>(c.offset).lines_left(), c.hex);
  }
}

}  // namespace
}  // namespace report
