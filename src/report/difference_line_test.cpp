#include "report/difference_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "device/string_sink_test_support.h"

namespace report {
namespace {

std::string line_of(std::int64_t offset, unsigned char x1, unsigned char x2) {
  device::StringSink sink;
  {
    device::Console console(sink);
    put_difference_line(console, offset, x1, x2);
  }
  return sink.bytes;
}

TEST(DifferenceLineTest, WorkedLines) {
  EXPECT_EQ(line_of(10, 65, 66),
            "OFFSET::      10\xfaHex A          Dec  65 <>  66    Hex 41 <> 42    Char A <> B\r\n");
  EXPECT_EQ(line_of(0, 13, 9),
            "OFFSET::       0\xfaHex 0          Dec  13 <>   9    Hex  D <>  9    Char   <>  \r\n");
  // The byte 0 is not written to redirected output; 255 is.
  EXPECT_EQ(
      line_of(123456, 0, 255),
      "OFFSET::  123456\xfaHex 1E240      Dec   0 <> 255    Hex  0 <> FF    Char  <> \xff\r\n");
}

TEST(DifferenceLineTest, FieldsOfByteValues) {
  struct Case {
    unsigned char value;
    const char* decimal;
    const char* hex;
    char character;
  };
  const Case cases[] = {
      {1, "  1", " 1", '\x01'},   {7, "  7", " 7", ' '},      {8, "  8", " 8", '\x08'},
      {9, "  9", " 9", ' '},      {10, " 10", " A", ' '},     {11, " 11", " B", ' '},
      {12, " 12", " C", ' '},     {13, " 13", " D", ' '},     {14, " 14", " E", '\x0e'},
      {15, " 15", " F", '\x0f'},  {26, " 26", "1A", '\x1a'},  {27, " 27", "1B", '\x1b'},
      {28, " 28", "1C", ' '},     {29, " 29", "1D", ' '},     {30, " 30", "1E", ' '},
      {31, " 31", "1F", ' '},     {32, " 32", "20", ' '},     {127, "127", "7F", '\x7f'},
      {250, "250", "FA", '\xfa'}, {255, "255", "FF", '\xff'},
  };
  // File 2 holds an 'A' throughout.
  for (const Case& c : cases) {
    std::string expected = std::string("OFFSET::       1\xfaHex 1          Dec ") + c.decimal +
                           " <>  65    Hex " + c.hex + " <> 41    Char " + c.character +
                           " <> A\r\n";
    EXPECT_EQ(line_of(1, c.value, 'A'), expected) << int(c.value);
  }
}

TEST(DifferenceLineTest, OffsetsOfOneToEightDigitsKeepEveryFieldInPlace) {
  // Every digit count and every count of hex digits, at both of its ends.
  std::vector<std::int64_t> offsets = {0, 7, 45, 999, 1234, 65535, 123456, 9999999, 99999999};
  for (std::int64_t power = 1; power < 100000000; power *= 10) {
    offsets.push_back(power);
    offsets.push_back(power - 1);
    offsets.push_back(power * 5 + 3);
  }
  for (std::int64_t power = 16; power < 100000000; power *= 16) {
    offsets.push_back(power);
    offsets.push_back(power - 1);
    offsets.push_back(power * 5 + 11);
  }
  for (std::int64_t offset : offsets) {
    char expected[96];
    (void)std::snprintf(
        expected, sizeof expected,
        "OFFSET::%8lld\xfaHex %-7llX    Dec 200 <>   3    Hex C8 <>  3    Char \xc8 <> "
        "\x03\r\n",
        static_cast<long long>(offset), static_cast<long long>(offset));
    EXPECT_EQ(line_of(offset, 200, 3), expected) << offset;
  }
}

TEST(DifferenceLineTest, WideOffsetsGrowTheFields) {
  // 79 characters: "%" and nine digits.
  EXPECT_EQ(
      line_of(100000000, 48, 49),
      "OFFSET::%100000000\xfaHex 5F5E100    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> 1\r\n");
  // 80 characters: eight hex digits and no blank after them.
  EXPECT_EQ(
      line_of(268435456, 48, 49),
      "OFFSET::%268435456\xfaHex 10000000    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> 1\r\n");
  // 81 characters: the last piece no longer fits and starts a new line.
  EXPECT_EQ(line_of(1000000000, 48, 49),
            "OFFSET::%1000000000\xfaHex 3B9ACA00    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> "
            "\r\n1\r\n");
  // Ten digits and a nine-digit hex field: " <> " no longer fits after column 77.
  EXPECT_EQ(line_of(4500000000, 48, 49),
            "OFFSET::%4500000000\xfaHex 10C388D00    Dec  48 <>  49    Hex 30 <> 31    Char 0\r\n "
            "<> 1\r\n");
}

// The longest fields an offset can give still fit the line's buffer, which is checked.
TEST(DifferenceLineTest, ExtremeOffsetsComeOutWhole) {
  EXPECT_EQ(line_of(std::numeric_limits<std::int64_t>::max(), 255, 0),
            "OFFSET::%9223372036854775807\xfaHex 7FFFFFFFFFFFFFFF    Dec 255 <>   0    Hex FF\r\n "
            "<>  0    Char \xff <> \r\n");
  // A negative offset's hex field is that of its low 32 bits.
  EXPECT_EQ(line_of(std::numeric_limits<std::int64_t>::min(), 255, 0),
            "OFFSET::%-9223372036854775808\xfaHex 0          Dec 255 <>   0    Hex FF <>  0\r\n "
            "   Char \xff <> \r\n");
}

TEST(DifferenceLineTest, OffsetFieldPassesNoFitRuleAndTheNextPieceStartsALine) {
  device::StringSink sink;
  device::Console console(sink);
  console.put_text(std::string(78, 'x'));
  put_difference_line(console, 5, 48, 49);
  console.flush();
  EXPECT_EQ(sink.bytes, std::string(78, 'x') +
                            "OFFSET::       5\r\n\xfaHex 5          Dec  48 <>  49    " +
                            "Hex 30 <> 31    Char 0 <> 1\r\n");
}

TEST(DifferenceLineTest, DroppedNulLeavesRoomForTheLastPiece) {
  // The unwritten byte 0 takes no column, so the 81-character line fits on redirected output.
  EXPECT_EQ(
      line_of(1000000000, 0, 49),
      "OFFSET::%1000000000\xfaHex 3B9ACA00    Dec   0 <>  49    Hex  0 <> 31    Char  <> 1\r\n");
}

// The lines of a run put together, as a console takes them.
std::string lines_of(std::string_view before, std::int64_t offset,
                     const std::vector<unsigned char>& x1, const std::vector<unsigned char>& x2) {
  device::StringSink sink;
  {
    device::Console console(sink);
    console.put_text(before);
    put_difference_lines(console, offset, x1.data(), x2.data(),
                         static_cast<std::int64_t>(x1.size()));
  }
  return sink.bytes;
}

TEST(DifferenceLinesTest, ARunCountsItsOffsetsAcrossEveryCarry) {
  struct Case {
    std::int64_t start;
    std::vector<unsigned char> x1;
    std::vector<unsigned char> x2;
    const char* before;  // put on the line first
    const char* lines;
  };
  const Case cases[] = {
      {8,
       {'a', 'b', 'c'},
       {'A', 'B', 'C'},
       "",
       "OFFSET::       8\xfaHex 8          Dec  97 <>  65    Hex 61 <> 41    Char a <> A\r\n"
       "OFFSET::       9\xfaHex 9          Dec  98 <>  66    Hex 62 <> 42    Char b <> B\r\n"
       "OFFSET::      10\xfaHex A          Dec  99 <>  67    Hex 63 <> 43    Char c <> C\r\n"},
      {98,
       {'a', 'b', 'c'},
       {'A', 'B', 'C'},
       "",
       "OFFSET::      98\xfaHex 62         Dec  97 <>  65    Hex 61 <> 41    Char a <> A\r\n"
       "OFFSET::      99\xfaHex 63         Dec  98 <>  66    Hex 62 <> 42    Char b <> B\r\n"
       "OFFSET::     100\xfaHex 64         Dec  99 <>  67    Hex 63 <> 43    Char c <> C\r\n"},
      {14,
       {'a', 'b', 'c'},
       {'A', 'B', 'C'},
       "",
       "OFFSET::      14\xfaHex E          Dec  97 <>  65    Hex 61 <> 41    Char a <> A\r\n"
       "OFFSET::      15\xfaHex F          Dec  98 <>  66    Hex 62 <> 42    Char b <> B\r\n"
       "OFFSET::      16\xfaHex 10         Dec  99 <>  67    Hex 63 <> 43    Char c <> C\r\n"},
      // Nine digits: the offset gets its "%".
      {99999998,
       {'a', 'b', 'c'},
       {'A', 'B', 'C'},
       "",
       "OFFSET::99999998\xfaHex 5F5E0FE    Dec  97 <>  65    Hex 61 <> 41    Char a <> A\r\n"
       "OFFSET::99999999\xfaHex 5F5E0FF    Dec  98 <>  66    Hex 62 <> 42    Char b <> B\r\n"
       "OFFSET::%100000000\xfaHex 5F5E100    Dec  99 <>  67    Hex 63 <> 43    Char c <> C\r\n"},
      // Ten digits: the last piece starts a new line.
      {999999999,
       {'a', 'b'},
       {'A', 'B'},
       "",
       "OFFSET::%999999999\xfaHex 3B9AC9FF    Dec  97 <>  65    Hex 61 <> 41    Char a <> A\r\n"
       "OFFSET::%1000000000\xfaHex 3B9ACA00    Dec  98 <>  66    Hex 62 <> 42    Char b <> "
       "\r\nB\r\n"},
      // A byte 0 is not written, on its line only.
      {5,
       {'a', 0, 'c'},
       {'A', 'B', 0},
       "",
       "OFFSET::       5\xfaHex 5          Dec  97 <>  65    Hex 61 <> 41    Char a <> A\r\n"
       "OFFSET::       6\xfaHex 6          Dec   0 <>  66    Hex  0 <> 42    Char  <> B\r\n"
       "OFFSET::       7\xfaHex 7          Dec  99 <>   0    Hex 63 <>  0    Char c <> \r\n"},
      // The first line goes on from the text before it; the next one starts its own.
      {5,
       {'a', 'b'},
       {'A', 'B'},
       "xx",
       "xxOFFSET::       5\xfaHex 5          Dec  97 <>  65    Hex 61 <> 41    Char a <> A\r\n"
       "OFFSET::       6\xfaHex 6          Dec  98 <>  66    Hex 62 <> 42    Char b <> B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(lines_of(c.before, c.start, c.x1, c.x2), c.lines);
  }
}

// Runs longer than the console sends at once, from every place in a send: the lines and
// the count of lines put are those of the lines put one by one.
TEST(DifferenceLinesTest, ALongRunIsItsLinesOneByOne) {
  for (std::int64_t start : {0, 1000, 65530, 99995000}) {
    SCOPED_TRACE(start);
    std::vector<unsigned char> x1(5000), x2(5000);
    for (std::size_t i = 0; i < x1.size(); ++i) {
      x1[i] = static_cast<unsigned char>(i * 7);
      x2[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    device::StringSink whole_sink;
    device::StringSink single_sink;
    device::Console whole(whole_sink);
    device::Console single(single_sink);
    for (std::int64_t split : {std::int64_t{1}, std::int64_t{1700}, std::int64_t{5000}}) {
      put_difference_lines(whole, start, x1.data(), x2.data(), split);
      put_difference_lines(whole, start + split, x1.data() + split, x2.data() + split,
                           5000 - split);
      for (std::size_t i = 0; i < x1.size(); ++i)
        put_difference_line(single, start + static_cast<std::int64_t>(i), x1[i], x2[i]);
    }
    EXPECT_EQ(whole.lines_put(), single.lines_put());
    whole.flush();
    single.flush();
    EXPECT_TRUE(whole_sink.bytes == single_sink.bytes);
    EXPECT_EQ(whole_sink.bytes.size(), single_sink.bytes.size());
  }
}

}  // namespace
}  // namespace report
