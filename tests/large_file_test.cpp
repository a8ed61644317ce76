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

class LargeFileTest : public DuoscanTest {
 protected:
  void make_files(std::int64_t length1, std::int64_t length2) {
    dir.make_sparse("one.bin", length1);
    dir.make_sparse("two.bin", length2);
  }
};

TEST_F(LargeFileTest, DifferenceAt4500000000WithItsHeaderLines) {
  make_files(length, length);
  differ_at(4500000000, '0', '1');
  const std::string output = compare_pair({"/S:4499999990", "/E:4500000010"});
  EXPECT_EQ(output, head(4499999990, 4500000010, length) +
                        "OFFSET::%4500000000\xFAHex 10C388D00    Dec  48 <>  49    Hex 30 <> 31    "
                        "Char 0\r\n <> 1\r\n");
  EXPECT_NE(output.find("Comparison START OFFSET:: 4499999990 \r\n\r\n"
                        "Comparison END OFFSET:: 4500000010 (LAST = 4500000100 )\r\n\r\n"),
            std::string::npos)
      << output;
}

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
            header({"one.bin", "two.bin", 4500000000, 4500000002, length, 16}) +
                difference_line(4500000000, '0', '1') + difference_line(4500000001, '0', '1') +
                std::string(pause_prompt) + "\r\n" + difference_line(4500000002, '0', '1'));
}

struct FarLineCase {
  const char* name;
  std::int64_t offset;
  char x1;
  char x2;
  std::string line;  // worked out from the field widths and the 80-column fit rule
};

void PrintTo(const FarLineCase& c, std::ostream* os) {
  *os << c.name;
}

// Files of 4500000100 bytes that differ at one offset, compared from 5 before to 5 after.
class LargeOffsetLineTest : public LargeFileTest,
                            public ::testing::WithParamInterface<FarLineCase> {};

TEST_P(LargeOffsetLineTest, PrintsTheWholeOffset) {
  const FarLineCase& c = GetParam();
  make_files(length, length);
  differ_at(c.offset, c.x1, c.x2);
  EXPECT_EQ(
      compare_pair({"/S:" + std::to_string(c.offset - 5), "/E:" + std::to_string(c.offset + 5)}),
      head(c.offset - 5, c.offset + 5, length) + c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, LargeOffsetLineTest,
    ::testing::Values(
        // 8 hex digits: the line reaches column 80 before the second character, which
        // goes to the next line.
        FarLineCase{"LastOffsetBelow2To32", two_to_32 - 1, '0', '1',
                    "OFFSET::%4294967295\xFAHex FFFFFFFF    Dec  48 <>  49    Hex 30 <> 31    "
                    "Char 0 <> \r\n1\r\n"},
        // 9 hex digits: " <> " no longer fits after the first character.
        FarLineCase{"FirstOffsetAt2To32", two_to_32, '0', '1',
                    "OFFSET::%4294967296\xFAHex 100000000    Dec  48 <>  49    Hex 30 <> 31    "
                    "Char 0\r\n <> 1\r\n"},
        // A byte 0 second is dropped after the wrapped separator.
        FarLineCase{"ZeroSecondAt2To32", two_to_32, '1', '\0',
                    "OFFSET::%4294967296\xFAHex 100000000    Dec  49 <>   0    Hex 31 <>  0    "
                    "Char 1\r\n <> \r\n"},
        // A byte 0 first takes no column, so the separator fits and the character wraps.
        FarLineCase{"ZeroFirstAt4500000000", 4500000000, '\0', 'Z',
                    "OFFSET::%4500000000\xFAHex 10C388D00    Dec   0 <>  90    Hex  0 <> 5A    "
                    "Char  <> \r\nZ\r\n"},
        // Above 2^32 with the low 32 bits small: 4294967296 + 2704.
        FarLineCase{"HighByteAndBell", 4294970000, '\xC8', '\7',
                    "OFFSET::%4294970000\xFAHex 100000A90    Dec 200 <>   7    Hex C8 <>  7    "
                    "Char \xC8\r\n <>  \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LargeFileTest, DifferencesOnBothSidesOf2To32InOneByteScan) {
  make_files(length, length);
  differ_at(two_to_32 - 1, '0', '1');
  differ_at(two_to_32, '0', '1');
  EXPECT_EQ(compare_pair({"/S:4294967290", "/E:4294967300"}),
            head(4294967290, 4294967300, length) +
                "OFFSET::%4294967295\xFAHex FFFFFFFF    Dec  48 <>  49    Hex 30 <> 31    "
                "Char 0 <> \r\n1\r\n"
                "OFFSET::%4294967296\xFAHex 100000000    Dec  48 <>  49    Hex 30 <> 31    "
                "Char 0\r\n <> 1\r\n");
}

// The window passes 2^32 over equal stretches before it reaches the difference.
TEST_F(LargeFileTest, EqualStretchesAcross2To32) {
  make_files(length, length);
  differ_at(4294970000, '\xC8', '\7');
  differ_at(4295000001, 'a', 'b');  // just past the end of the range
  EXPECT_EQ(compare_pair({"/S:4294900000", "/E:4295000000"}),
            head(4294900000, 4295000000, length) +
                "OFFSET::%4294970000\xFAHex 100000A90    Dec 200 <>   7    Hex C8 <>  7    "
                "Char \xC8\r\n <>  \r\n");
}

TEST_F(LargeFileTest, EqualFarRangeHasNoDifferences) {
  make_files(length, length);
  differ_at(two_to_32 - 1, 'x', 'y');  // just before the range
  EXPECT_EQ(compare_pair({"/S:4294967296", "/E:4294987296"}),
            head(4294967296, 4294987296, length) + no_differences);
}

// The end asked for lies past the shorter file; the range ends at its length, where the
// shorter side reads 0.
TEST_F(LargeFileTest, EndClampedToTheShorterLength) {
  make_files(4500000000, length);
  dir.write_at("two.bin", 4500000000, "Z");
  const std::string output = compare_pair({"/S:4499999990", "/E:4600000000"});
  EXPECT_EQ(output, head(4499999990, 4500000000, 4500000000) +
                        "OFFSET::%4500000000\xFAHex 10C388D00    Dec   0 <>  90    Hex  0 <> 5A    "
                        "Char  <> \r\nZ\r\n");
  EXPECT_NE(output.find("\r\nComparison END OFFSET:: 4500000000 (LAST byte)\r\n"),
            std::string::npos)
      << output;
}

// An end below the start is raised to it: one offset past 2^32 is compared.
TEST_F(LargeFileTest, EndBelowAFarStartComparesOneOffset) {
  make_files(length, length);
  differ_at(4500000000, '0', '1');
  differ_at(4500000001, '2', '3');
  const std::string output = compare_pair({"/S:4500000000", "/E:5"});
  EXPECT_EQ(output, head(4500000000, 4500000000, length) +
                        "OFFSET::%4500000000\xFAHex 10C388D00    Dec  48 <>  49    Hex 30 <> 31    "
                        "Char 0\r\n <> 1\r\n");
  EXPECT_NE(output.find("\r\nComparison START OFFSET:: 4500000000 \r\n\r\n"
                        "Comparison END OFFSET:: 4500000000 (LAST = 4500000100 )\r\n"),
            std::string::npos)
      << output;
}

// A start past both files is lowered to the shorter length, which is compared as 0
// against the longer file's next byte.
TEST_F(LargeFileTest, StartPastTheEndComparesTheShorterLength) {
  make_files(length, 4500000200);
  dir.write_at("two.bin", length, "Q");
  const std::string output = compare_pair({"/S:5000000000"});
  EXPECT_EQ(output, head(length, length, length) +
                        "OFFSET::%4500000100\xFAHex 10C388D64    Dec   0 <>  81    Hex  0 <> 51    "
                        "Char  <> \r\nQ\r\n");
  EXPECT_NE(output.find("\r\nComparison START OFFSET:: 4500000100 \r\n\r\n"
                        "Comparison END OFFSET:: 4500000100 (LAST byte)\r\n"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace e2e
