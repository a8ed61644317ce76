// End to end: files past 4 GiB, made sparse so that they take no disk space, compared near
// their far ends. Offsets of 10 digits overflow the offset field, hex offsets of 9 digits
// push the separator before the second character onto a line of its own.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

constexpr std::int64_t two_to_32 = 4294967296;
constexpr std::int64_t length = 4500000100;

// The lines of these tests, worked out from the field widths and the 80-column fit rule.
// 8 hex digits: the line reaches column 80 before the second character, which goes to
// the next line.
const std::string zero_one_at_2_to_32_less_1 =
    "OFFSET::%4294967295\xFAHex FFFFFFFF    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> \r\n1\r\n";
// 9 hex digits: " <> " no longer fits after the first character.
const std::string zero_one_at_2_to_32 =
    "OFFSET::%4294967296\xFAHex 100000000    Dec  48 <>  49    Hex 30 <> 31    Char 0\r\n <> 1\r\n";
const std::string zero_one_at_4500000000 =
    "OFFSET::%4500000000\xFAHex 10C388D00    Dec  48 <>  49    Hex 30 <> 31    Char 0\r\n <> 1\r\n";
// A byte 0 first takes no column, so the separator fits and the character wraps.
const std::string nothing_z_at_4500000000 =
    "OFFSET::%4500000000\xFAHex 10C388D00    Dec   0 <>  90    Hex  0 <> 5A    Char  <> \r\nZ\r\n";
// Above 2^32 with the low 32 bits small: 4294967296 + 2704.
const std::string high_bell_at_4294970000 =
    "OFFSET::%4294970000\xFAHex 100000A90    Dec 200 <>   7    Hex C8 <>  7    Char \xC8\r\n <>  "
    "\r\n";

class LargeFileTest : public DuoscanTest {
 protected:
  void make_files(std::int64_t length1, std::int64_t length2) {
    dir.make_sparse("one.bin", length1);
    dir.make_sparse("two.bin", length2);
  }
  // The header of a run of files of `length` bytes from start to end, both below it.
  static std::string far_header(std::int64_t start, std::int64_t end) {
    return pair_header(
        std::string(" ").append(std::to_string(start)).append(" "),
        std::string(" ").append(std::to_string(end)).append(" (LAST = 4500000100 )"));
  }
};

// Lines from 1000000000 on take two console lines each, yet count one against the page:
// /P:16 after the 14 header lines pauses after the second of them.
TEST_F(LargeFileTest, ABrokenDifferenceLineCountsOnceAgainstThePage) {
  make_files(length, length);
  for (std::int64_t offset = 4500000000; offset <= 4500000002; ++offset)
    differ_at(offset, '0', '1');
  // The key for the pause after two polls, then no key at the polls that follow.
  std::string keys = after_polls(2, "k");
  keys.append(100, '\0');
  EXPECT_EQ(compare_pair({"/S:4500000000", "/E:4500000002", "/P:16"}, key_file(keys)),
            pair_header(" 4500000000 ", " 4500000002 (LAST = 4500000100 )", " 16 lines") +
                zero_one_at_4500000000 +
                "OFFSET::%4500000001\xFAHex 10C388D01    Dec  48 <>  49    Hex 30 <> 31    Char "
                "0\r\n <> 1\r\n" +
                pause_prompt + "\r\n" +
                "OFFSET::%4500000002\xFAHex 10C388D02    Dec  48 <>  49    Hex 30 <> 31    Char "
                "0\r\n <> 1\r\n");
}

struct FarLineCase {
  const char* name;
  std::int64_t offset;
  char x1;
  char x2;
  std::string line;
};

void PrintTo(const FarLineCase& c, std::ostream* os) {
  *os << c.name;
}

// Files of 4500000100 bytes that differ at one offset, compared from 10 before to 10 after.
class LargeOffsetLineTest : public LargeFileTest,
                            public ::testing::WithParamInterface<FarLineCase> {};

TEST_P(LargeOffsetLineTest, PrintsTheWholeOffset) {
  const FarLineCase& c = GetParam();
  make_files(length, length);
  differ_at(c.offset, c.x1, c.x2);
  EXPECT_EQ(
      compare_pair({"/S:" + std::to_string(c.offset - 10), "/E:" + std::to_string(c.offset + 10)}),
      far_header(c.offset - 10, c.offset + 10) + c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, LargeOffsetLineTest,
    ::testing::Values(
        FarLineCase{"LastOffsetBelow2To32", two_to_32 - 1, '0', '1', zero_one_at_2_to_32_less_1},
        FarLineCase{"FirstOffsetAt2To32", two_to_32, '0', '1', zero_one_at_2_to_32},
        // A byte 0 second is dropped after the wrapped separator.
        FarLineCase{"ZeroSecondAt2To32", two_to_32, '1', '\0',
                    "OFFSET::%4294967296\xFAHex 100000000    Dec  49 <>   0    Hex 31 <>  0    "
                    "Char 1\r\n <> \r\n"},
        FarLineCase{"At4500000000", 4500000000, '0', '1', zero_one_at_4500000000},
        FarLineCase{"ZeroFirstAt4500000000", 4500000000, '\0', 'Z', nothing_z_at_4500000000},
        FarLineCase{"HighByteAndBell", 4294970000, '\xC8', '\7', high_bell_at_4294970000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LargeFileTest, DifferencesOnBothSidesOf2To32InOneByteScan) {
  make_files(length, length);
  differ_at(two_to_32 - 1, '0', '1');
  differ_at(two_to_32, '0', '1');
  EXPECT_EQ(compare_pair({"/S:4294967290", "/E:4294967300"}),
            far_header(4294967290, 4294967300) + zero_one_at_2_to_32_less_1 + zero_one_at_2_to_32);
}

// The window passes 2^32 over equal stretches before it reaches the difference.
TEST_F(LargeFileTest, EqualStretchesAcross2To32) {
  make_files(length, length);
  differ_at(4294970000, '\xC8', '\7');
  differ_at(4295000001, 'a', 'b');  // just past the end of the range
  EXPECT_EQ(compare_pair({"/S:4294900000", "/E:4295000000"}),
            far_header(4294900000, 4295000000) + high_bell_at_4294970000);
}

TEST_F(LargeFileTest, EqualFarRangeHasNoDifferences) {
  make_files(length, length);
  differ_at(two_to_32 - 1, 'x', 'y');  // just before the range
  EXPECT_EQ(compare_pair({"/S:4294967296", "/E:4294987296"}),
            far_header(4294967296, 4294987296) + no_differences);
}

// The end asked for lies past the shorter file; the range ends at its length, where the
// shorter side reads 0.
TEST_F(LargeFileTest, EndClampedToTheShorterLength) {
  make_files(4500000000, length);
  dir.write_at("two.bin", 4500000000, "Z");
  EXPECT_EQ(compare_pair({"/S:4499999990", "/E:4600000000"}),
            pair_header(" 4499999990 ", " 4500000000 (LAST byte)") + nothing_z_at_4500000000);
}

// An end below the start is raised to it: one offset past 2^32 is compared.
TEST_F(LargeFileTest, EndBelowAFarStartComparesOneOffset) {
  make_files(length, length);
  differ_at(4500000000, '0', '1');
  differ_at(4500000001, '2', '3');
  EXPECT_EQ(compare_pair({"/S:4500000000", "/E:5"}),
            far_header(4500000000, 4500000000) + zero_one_at_4500000000);
}

// A start past both files is lowered to the shorter length, which is compared as 0
// against the longer file's next byte.
TEST_F(LargeFileTest, StartPastTheEndComparesTheShorterLength) {
  make_files(length, 4500000200);
  dir.write_at("two.bin", length, "Q");
  EXPECT_EQ(
      compare_pair({"/S:5000000000"}),
      pair_header(" 4500000100 ", " 4500000100 (LAST byte)") +
          "OFFSET::%4500000100\xFAHex 10C388D64    Dec   0 <>  81    Hex  0 <> 51    Char  <> "
          "\r\nQ\r\n");
}

}  // namespace
}  // namespace e2e
