// End to end: the narrowing scan and its difference lines, standard input giving no keys.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

// Content that repeats only every 251 bytes and holds every byte value, 0 included.
std::string pattern(std::size_t length) {
  std::string bytes(length, '\0');
  // 7 and 251 share no factor, so the values run through 251 distinct bytes before repeating, and
  // neighbouring bytes always differ: offsets 0, 1 and 2 hold 3, 10 and 17.
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 7 + 3) % 251);
  return bytes;
}

// The same bytes with every byte in [from, to) changed.
std::string changed(std::string bytes, std::size_t from, std::size_t to) {
  // Flipping the top bit guarantees a different byte whatever was there (3 becomes 131). The
  // string was taken by value, so the caller keeps the original to compare with; to must not
  // exceed its length.
  for (std::size_t i = from; i < to; ++i)
    bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ 0x80);
  return bytes;
}

class ScanOutputTest : public DuoscanTest {};

TEST_F(ScanOutputTest, TypicalRunOfTwoFilesOf1234And5678Bytes) {
  std::string file1 = pattern(1234);
  std::string file2 = pattern(5678);
  file1[10] = 'A';
  file2[10] = 'B';
  // Offset 1234 is the first byte past the end of file1. It is compared with 0 there and gives the
  // second line; the rest of file2, up to offset 5677, adds nothing to the report.
  file2[1234] = 'Z';
  EXPECT_EQ(
      compare(file1, file2),
      pair_header(" 0 (FIRST byte)", " 1234 (LAST byte)") +
          "OFFSET::      10\xFAHex A          Dec  65 <>  66    Hex 41 <> 42    Char A <> B\r\n"
          "OFFSET::    1234\xFAHex 4D2        Dec   0 <>  90    Hex  0 <> 5A    Char  <> Z\r\n");
}

TEST_F(ScanOutputTest, EqualFilesHaveNoDifferences) {
  const std::string content = pattern(25000);
  EXPECT_EQ(compare(content, content),
            pair_header(" 0 (FIRST byte)", " 25000 (LAST byte)") + no_differences);
}

struct ExtraByteCase {
  const char* name;
  bool first_is_longer;
  // Appended to the longer file. Only its first byte, at offset 3000, can show up in the report.
  std::string extra;
  std::string report;  // what follows the header
};
// Cases print as their names in test listings.
void PrintTo(const ExtraByteCase& c, std::ostream* os) {
  *os << c.name;
}

class LongerFileTest : public ScanOutputTest,
                       public ::testing::WithParamInterface<ExtraByteCase> {};

// min_length is compared as 0 on the shorter side against the longer file's next byte.
TEST_P(LongerFileTest, ComparesTheFirstExtraByteWithZero) {
  const ExtraByteCase& c = GetParam();
  const std::string common = pattern(3000);
  const std::string longer = common + c.extra;
  // Swapping the arguments puts the missing byte, read as 0, on either side of the line.
  EXPECT_EQ(summarized(c.first_is_longer ? compare(longer, common) : compare(common, longer)),
            pair_header(" 0 (FIRST byte)", " 3000 (LAST byte)") + c.report);
}

// The explicit length 3 keeps the leading 0, at which a plain literal would end. The 5 and 6 after
// it are not 0, yet no difference is expected, which shows that the comparison ends at offset
// 3000.
INSTANTIATE_TEST_SUITE_P(
    Extras, LongerFileTest,
    ::testing::Values(
        ExtraByteCase{"SecondLongerByZero", false, std::string("\0\5\6", 3), no_differences},
        ExtraByteCase{"FirstLongerByZero", true, std::string("\0\5\6", 3), no_differences},
        ExtraByteCase{"SecondLongerByX", false, "X\5\6", line_of(3000, 0, 'X')},
        ExtraByteCase{"FirstLongerByY", true, "Y", line_of(3000, 'Y', 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanOutputTest, EmptyAgainstNonEmptyComparesOffsetZeroAlone) {
  // The shorter length is 0, so the range starts and ends at offset 0: 'Q' is compared with 0 and
  // "rst" is not reached.
  const std::string header = pair_header(" 0 (FIRST byte)", " 0 (LAST byte)");
  EXPECT_EQ(summarized(compare("", "Qrst")), header + line_of(0, 0, 'Q'));
  EXPECT_EQ(summarized(compare("Qrst", "")), header + line_of(0, 'Q', 0));
  EXPECT_EQ(compare("", std::string("\0rst", 4)), header + no_differences);
}

TEST_F(ScanOutputTest, StartEqualToEndComparesOneByte) {
  const std::string file1 = pattern(1000);
  // Offsets 499, 500 and 501 all differ, so a range one byte too wide on either side would add a
  // line. /E is inclusive while the helper's upper bound is exclusive, hence 500 against 501.
  const std::string file2 = changed(file1, 499, 502);
  EXPECT_EQ(summarized(compare(file1, file2, {"/S:500", "/E:500"})),
            pair_header(" 500 ", " 500 (LAST = 1000 )") +
                lines_where_they_differ(file1, file2, 500, 501));
}

TEST_F(ScanOutputTest, DifferenceAtWindowPosition9999IsReportedOnce) {
  const std::string file1 = pattern(30000);
  // Offset 9998 is position 9999 when the first byte compared is position 1. The byte there is
  // 211, changed to 83; a second line for it, or none, fails the test.
  EXPECT_EQ(summarized(compare(file1, changed(file1, 9998, 9999))),
            pair_header(" 0 (FIRST byte)", " 30000 (LAST byte)") +
                line_of(9998, file1[9998], file1[9998] ^ 0x80));
}

TEST_F(ScanOutputTest, DifferenceAtWindowPosition9999FromAStartOffset) {
  const std::string file1 = pattern(40000);
  // Positions count from the start offset, so position 9999 now lies at 1234 + 9998 = 11232.
  const std::string file2 = changed(file1, 1234 + 9998, 1234 + 9999);
  EXPECT_EQ(summarized(compare(file1, file2, {"/S:1234", "/E:35000"})),
            pair_header(" 1234 ", " 35000 (LAST = 40000 )") +
                lines_where_they_differ(file1, file2, 0, 40000));
}

TEST_F(ScanOutputTest, TwoHundredFiftyDifferencesInARow) {
  const std::string file1 = pattern(1000);
  const std::string file2 = changed(file1, 0, 250);
  const std::string report = lines_where_they_differ(file1, file2, 0, 1000);
  // Checks the expected text itself, which has one '<' per difference, so that the comparison
  // below cannot pass on a list that is too short.
  ASSERT_EQ(std::count(report.begin(), report.end(), '<'), 250);
  EXPECT_EQ(summarized(compare(file1, file2)),
            pair_header(" 0 (FIRST byte)", " 1000 (LAST byte)") + report);
}

TEST_F(ScanOutputTest, DifferenceJustPastAByteScannedWindowIsReportedByTheNextPass) {
  const std::string file1 = pattern(1000);
  std::string file2 = changed(file1, 0, 1);
  // Changes file2 a second time, so that offsets 0 and 100 both differ. Offset 100 must be neither
  // skipped when the scan moves on nor reported twice.
  file2 = changed(file2, 100, 101);
  EXPECT_EQ(summarized(compare(file1, file2)), pair_header(" 0 (FIRST byte)", " 1000 (LAST byte)") +
                                                   lines_where_they_differ(file1, file2, 0, 1000));
}

TEST_F(ScanOutputTest, DifferencesOnlyPastTheEndAreNotReported) {
  const std::string file1 = pattern(1000);
  // 501 is the first offset past the inclusive end 500, so a range one byte too long would report
  // it.
  std::string file2 = changed(file1, 501, 521);
  file2 = changed(file2, 700, 701);
  EXPECT_EQ(compare(file1, file2, {"/E:500"}),
            pair_header(" 0 (FIRST byte)", " 500 (LAST = 1000 )") + no_differences);
}

TEST_F(ScanOutputTest, DifferencesBeforeAndPastTheEnd) {
  const std::string file1 = pattern(1000);
  std::string file2 = changed(file1, 450, 451);
  file2 = changed(file2, 501, 600);
  // The bound 501 keeps offset 500 in the expected lines and leaves out the differences from 501
  // to 599, so only offset 450 remains.
  EXPECT_EQ(summarized(compare(file1, file2, {"/E:500"})),
            pair_header(" 0 (FIRST byte)", " 500 (LAST = 1000 )") +
                lines_where_they_differ(file1, file2, 0, 501));
}

TEST_F(ScanOutputTest, EveryByteValueInDifferenceLines) {
  std::string file1(256, '\0');
  std::string file2(256, '\0');
  // One file counts up and the other down. No i equals 255 - i, so all 256 offsets differ and each
  // column shows every byte value once.
  for (int i = 0; i < 256; ++i) {
    file1[i] = static_cast<char>(i);
    file2[i] = static_cast<char>(255 - i);
  }
  const std::string report = compare(file1, file2);
  EXPECT_EQ(summarized(report), pair_header(" 0 (FIRST byte)", " 256 (LAST byte)") +
                                    lines_where_they_differ(file1, file2, 0, 256));
  // Each byte shows as itself in the character column, but for the codes a text screen
  // acts on, which show as a space, and 0, which is not written.
  std::string spaces = bytes_of({7, 9, 10, 11, 12, 13, 28, 29, 30, 31});
  std::vector<std::string> shown1, shown2, expected1, expected2;
  for (int value = 0; value < 256; ++value) {
    std::string as_shown = value == 0 ? ""
                           : spaces.find(static_cast<char>(value)) != std::string::npos
                               ? " "
                               : std::string(1, static_cast<char>(value));
    expected1.push_back(as_shown);
    // file2 runs from 255 down to 0, so its expected column is built by inserting at the front.
    expected2.insert(expected2.begin(), as_shown);
  }
  // Cuts the two shown characters out of each full line by the text around them, since a shown
  // piece may be empty.
  for (std::size_t at = report.find("Char "); at != std::string::npos;
       at = report.find("Char ", at + 1)) {
    // The search starts right after "Char ". For byte 0 the separator is found at once and the
    // piece is empty; for a control code it is found one place later, leaving a single space.
    std::size_t separator = report.find(" <> ", at + 5);
    // Carriage return and line feed are themselves shown as spaces, so the first "\r\n" after the
    // separator is the end of the line.
    std::size_t end = report.find("\r\n", separator);
    shown1.push_back(report.substr(at + 5, separator - at - 5));
    shown2.push_back(report.substr(separator + 4, end - separator - 4));
  }
  EXPECT_EQ(shown1, expected1);
  EXPECT_EQ(shown2, expected2);
  // A few lines written out, the control codes shown as spaces and 0 dropped.
  const std::vector<std::string> samples = {
      "OFFSET::       0\xFAHex 0          Dec   0 <> 255    Hex  0 <> FF    Char  <> \xFF\r\n",
      "OFFSET::       7\xFAHex 7          Dec   7 <> 248    Hex  7 <> F8    Char   <> \xF8\r\n",
      "OFFSET::      10\xFAHex A          Dec  10 <> 245    Hex  A <> F5    Char   <> \xF5\r\n",
      "OFFSET::      13\xFAHex D          Dec  13 <> 242    Hex  D <> F2    Char   <> \xF2\r\n",
      "OFFSET::      27\xFAHex 1B         Dec  27 <> 228    Hex 1B <> E4    Char \x1B <> \xE4\r\n",
      "OFFSET::     127\xFAHex 7F         Dec 127 <> 128    Hex 7F <> 80    Char \x7F <> \x80\r\n",
      "OFFSET::     255\xFAHex FF         Dec 255 <>   0    Hex FF <>  0    Char \xFF <> \r\n"};
  for (const std::string& line : samples)
    EXPECT_NE(report.find(line), std::string::npos) << line;
}

TEST_F(ScanOutputTest, WorkedLinesOfControlCodesAndZero) {
  std::string file1(123457, 'k');
  std::string file2 = file1;
  file1[0] = 13;
  file2[0] = 9;
  // The last byte of both files. The printed end, 123457, is one past it, where neither file has a
  // byte, and it gives no line.
  file1[123456] = 0;
  file2[123456] = static_cast<char>(255);
  EXPECT_EQ(
      compare(file1, file2),
      pair_header(" 0 (FIRST byte)", " 123457 (LAST byte)") +
          "OFFSET::       0\xFAHex 0          Dec  13 <>   9    Hex  D <>  9    Char   <>  \r\n"
          "OFFSET::  123456\xFAHex 1E240      Dec   0 <> 255    Hex  0 <> FF    Char  <> \xFF"
          "\r\n");
}

// Sparse files give offsets far out without writing data.
class FarOffsetTest : public DuoscanTest {
 protected:
  // Both files start out as equal holes that read as zeros; each test then writes its own
  // differences with differ_at.
  void SetUp() override {
    dir.make_sparse("one.bin", length);
    dir.make_sparse("two.bin", length);
  }
  // Runs over a narrow range, both ends included, so that a far offset is reached without scanning
  // everything before it.
  std::string around(std::int64_t offset, std::int64_t end) {
    return run({"one.bin", "two.bin", "/S:" + std::to_string(offset), "/E:" + std::to_string(end)})
        .output;
  }
  // The header of a run from start to end, both below the length.
  static std::string head(std::int64_t start, std::int64_t end) {
    // Holds only for a start above 0 and an end below the length; at those limits the header says
    // "(FIRST byte)" or "(LAST byte)" instead.
    return pair_header(
        std::string(" ").append(std::to_string(start)).append(" "),
        std::string(" ").append(std::to_string(end)).append(" (LAST = 1000000100 )"));
  }
  // Leaves room for ten-digit offsets past 1000000000. The header text in head() spells this
  // number out, so the two must change together.
  static constexpr std::int64_t length = 1000000100;
};

TEST_F(FarOffsetTest, OffsetFieldOverflowsAt100000000) {
  // The offset field is 8 columns wide. This is the first offset with nine digits, so it is
  // printed whole behind a '%' and pushes the rest of the line to the right.
  differ_at(100000000, '0', '1');
  EXPECT_EQ(
      around(99999995, 100000005),
      head(99999995, 100000005) +
          "OFFSET::%100000000\xFAHex 5F5E100    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> 1\r\n");
}

TEST_F(FarOffsetTest, EightHexDigitsFillTheLineAt268435456) {
  // 268435456 is 16 to the power 7, the first offset with eight hex digits. The line is now
  // exactly 80 columns long and still does not wrap.
  differ_at(268435456, '0', '1');
  EXPECT_EQ(around(268435450, 268435460), head(268435450, 268435460) +
                                              "OFFSET::%268435456\xFAHex 10000000    Dec  48 <>  "
                                              "49    Hex 30 <> 31    Char 0 <> 1\r\n");
}

TEST_F(FarOffsetTest, LastPieceWrapsFrom1000000000) {
  // A tenth decimal digit makes the line one column longer: the text up to the last "<> " takes 80
  // columns, so the final '1' goes to the next line.
  differ_at(1000000000, '0', '1');
  EXPECT_EQ(
      around(999999990, 1000000010),
      head(999999990, 1000000010) +
          "OFFSET::%1000000000\xFAHex 3B9ACA00    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> "
          "\r\n1\r\n");
}

// A byte 0 is not written and does not move the column, so the fit rule sees one column
// more room after it.
TEST_F(FarOffsetTest, ZeroBytesAndTheWrapAt1000000000) {
  differ_at(1000000000, '\0', '1');
  // Here the 0 comes second: 80 columns are already taken before it, so the line breaks although
  // nothing is then written, leaving an empty row.
  differ_at(1000000001, '1', '\0');
  EXPECT_EQ(
      around(1000000000, 1000000001),
      head(1000000000, 1000000001) +
          "OFFSET::%1000000000\xFAHex 3B9ACA00    Dec   0 <>  49    Hex  0 <> 31    Char  <> 1\r\n"
          "OFFSET::%1000000001\xFAHex 3B9ACA01    Dec  49 <>   0    Hex 31 <>  0    Char 1 <> "
          "\r\n\r\n");
}

// A wrapped line still counts once: with /P:16 the page is full after the second line.
TEST_F(FarOffsetTest, WrappedLineCountsAsOneForThePage) {
  // The scan starts with 14 lines counted, so two differences make 16. Counting the wrapped rows
  // separately would reach 16 after the first difference and pause too early.
  differ_at(1000000000, '0', '1');
  differ_at(1000000001, '2', '3');
  // A 0 stands for no key. The first two answer the polls before the pause and 'k' ends it; the
  // zeros after it keep the key input from ending before the run does, which would cut the report
  // short.
  const std::string keys = key_file(bytes_of({0, 0, 'k', 0, 0, 0, 0, 0}));
  EXPECT_EQ(
      run({"one.bin", "two.bin", "/S:1000000000", "/E:1000000005", "/P:16"}, keys).output,
      pair_header(" 1000000000 ", " 1000000005 (LAST = 1000000100 )", " 16 lines") +
          "OFFSET::%1000000000\xFAHex 3B9ACA00    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> "
          "\r\n1\r\n"
          "OFFSET::%1000000001\xFAHex 3B9ACA01    Dec  50 <>  51    Hex 32 <> 33    Char 2 <> "
          "\r\n3\r\n" +
          pause_prompt + "\r\n");
}

TEST_F(FarOffsetTest, DefaultEndStopsAt100000000) {
  differ_at(100000000, '0', '1');
  // Without /E the range ends at 100000000, inclusive: the difference at that offset is reported
  // and this one, a byte further on, is not.
  differ_at(100000001, '2', '3');
  EXPECT_EQ(run({"one.bin", "two.bin"}).output,
            pair_header(" 0 (FIRST byte)", " 100000000 (LAST = 1000000100 )") +
                "OFFSET::%100000000\xFAHex 5F5E100    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> 1"
                "\r\n");
}

}  // namespace
}  // namespace e2e
