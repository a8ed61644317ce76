// End to end: the run up to the range header, and every way it can end before the scan.
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

using RunSequenceTest = DuoscanTest;

const std::string refusal_line =
    "\x07"
    "ERROR!  YOU MUST SPECIFY TWO >>>DIFFERENT<<< FILES TO COMPARE...\r\n";

// The banner and the usage text as printed, the equals signs in column 14.
TEST_F(RunSequenceTest, EmptyCommandLineShowsUsage) {
  EXPECT_EQ(run({}).output, banner + usage);
}

TEST_F(RunSequenceTest, OneWordShowsUsageAndOpensNothing) {
  dir.make_file("a.bin", "abc");
  EXPECT_EQ(run({"a.bin"}).output, banner + usage);
  // One argument is one word, whatever it holds.
  EXPECT_EQ(run({"a.bin\tb.bin"}).output, banner + usage);
}

TEST_F(RunSequenceTest, MissingFirstFileRingsAndCreatesNothing) {
  dir.make_file("new.bin", "abc");
  EXPECT_EQ(run({"Old.Dat", "new.bin"}).output,
            banner + "\x07" + "ERROR!  CAN'T OPEN FILE1 'Old.Dat' - TRY AGAIN...\r\n");
  EXPECT_FALSE(dir.exists("Old.Dat"));
}

TEST_F(RunSequenceTest, MissingSecondFileHasNoBell) {
  dir.make_file("old.bin", "abc");
  EXPECT_EQ(run({"old.bin", "New.Dat"}).output,
            banner + "ERROR!  CAN'T OPEN FILE2 'New.Dat' - TRY AGAIN...\r\n");
  EXPECT_FALSE(dir.exists("New.Dat"));
}

TEST_F(RunSequenceTest, BothMissingReportsOnlyTheFirst) {
  EXPECT_EQ(run({"one.bin", "two.bin"}).output,
            banner + "\x07" + "ERROR!  CAN'T OPEN FILE1 'one.bin' - TRY AGAIN...\r\n");
}

TEST_F(RunSequenceTest, SameMissingNameTwiceIsAnOpenErrorNotARefusal) {
  EXPECT_EQ(run({"gone.bin", "gone.bin"}).output,
            banner + "\x07" + "ERROR!  CAN'T OPEN FILE1 'gone.bin' - TRY AGAIN...\r\n");
}

struct OpenErrorCase {
  const char* name;
  bool first_is_bad;  // else the second
  const char* bad_kind;
};
// Cases print as their names in test listings.
void PrintTo(const OpenErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class OpenErrorTest : public DuoscanTest, public ::testing::WithParamInterface<OpenErrorCase> {};

// Only regular files and block devices compare; the rest are reported at once. A FIFO
// with no writer must not block the open (the run would hang until the timeout).
TEST_P(OpenErrorTest, ReportsTheFileUnderTheBanner) {
  const OpenErrorCase& c = GetParam();
  dir.make_file("good.bin", "abc");
  const std::string bad = std::string(c.bad_kind) + ".x";
  if (std::string(c.bad_kind) == "directory") dir.make_directory(bad);
  if (std::string(c.bad_kind) == "fifo") dir.make_fifo(bad);
  if (c.first_is_bad)
    EXPECT_EQ(run({bad, "good.bin"}).output,
              banner + "\x07" + "ERROR!  CAN'T OPEN FILE1 '" + bad + "' - TRY AGAIN...\r\n");
  else
    EXPECT_EQ(run({"good.bin", bad}).output,
              banner + "ERROR!  CAN'T OPEN FILE2 '" + bad + "' - TRY AGAIN...\r\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenErrorTest,
                         ::testing::Values(OpenErrorCase{"DirectoryFirst", true, "directory"},
                                           OpenErrorCase{"DirectorySecond", false, "directory"},
                                           OpenErrorCase{"FifoFirst", true, "fifo"},
                                           OpenErrorCase{"FifoSecond", false, "fifo"},
                                           OpenErrorCase{"MissingFirst", true, "missing"},
                                           OpenErrorCase{"MissingSecond", false, "missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunSequenceTest, CharacterDeviceIsNotComparable) {
  dir.make_file("good.bin", "abc");
  EXPECT_EQ(run({"good.bin", "/dev/null"}).output,
            banner + "ERROR!  CAN'T OPEN FILE2 '/dev/null' - TRY AGAIN...\r\n");
}

TEST_F(RunSequenceTest, SameNameTwiceIsRefusedWithBell) {
  dir.make_file("a.bin", "abc");
  EXPECT_EQ(
      run({"a.bin", "a.bin"}).output,
      banner +
          crlf_lines({"Page Length = NON-STOP", "", "Now Comparing... 'a.bin' <vs> 'a.bin'", ""}) +
          refusal_line);
}

TEST_F(RunSequenceTest, TwoNamesForOneFileAreCompared) {
  dir.make_file("same.bin", std::string(3000, 'q'));
  EXPECT_EQ(run({"same.bin", "./same.bin"}).output,
            header_lines(" NON-STOP", "Now Comparing... 'same.bin' <vs> './same.bin'",
                         " 0 (FIRST byte)", " 3000 (LAST byte)") +
                no_differences);
}

TEST_F(RunSequenceTest, LiteralHeaderOfTheTypicalFiles) {
  dir.make_file("OLD.BIN", std::string(1234, 'a'));
  dir.make_file("NEW.BIN", std::string(1234, 'a') + std::string(4444, '\0'));
  const std::string expected =
      "\r\nDUOSCAN v1.00 - The BYTE for BYTE File Comparison Utility - 03/05/93\r\n"
      "Linux edition - free to use, copy and share\r\n\r\n"
      "Page Length = NON-STOP\r\n\r\n"
      "Now Comparing... 'OLD.BIN' <vs> 'NEW.BIN'\r\n\r\n"
      "Comparison START OFFSET:: 0 (FIRST byte)\r\n\r\n"
      "Comparison END OFFSET:: 1234 (LAST byte)\r\n\r\n"
      "Press <ESC> anytime to ABORT program...\r\n\r\n"
      "No differences encountered ...\r\n";
  EXPECT_EQ(run({"OLD.BIN", "NEW.BIN"}).output, expected);
}

struct PageLengthCase {
  const char* name;
  const char* word;
  const char* line;  // after "Page Length ="
};
void PrintTo(const PageLengthCase& c, std::ostream* os) {
  *os << c.name;
}

class PageLengthTest : public DuoscanTest, public ::testing::WithParamInterface<PageLengthCase> {};

TEST_P(PageLengthTest, PrintsThePageLengthLine) {
  dir.make_file("a.bin", "same");
  dir.make_file("b.bin", "same");
  const std::string expected =
      header_lines(GetParam().line, "Now Comparing... 'a.bin' <vs> 'b.bin'", " 0 (FIRST byte)",
                   " 4 (LAST byte)") +
      no_differences;
  EXPECT_EQ(run({"a.bin", "b.bin", GetParam().word}).output, expected);
}

// How the page length reads from its switch is the switch table's; here, how it is shown.
INSTANTIATE_TEST_SUITE_P(Words, PageLengthTest,
                         ::testing::Values(PageLengthCase{"One", "/P:1", " 1 lines"},
                                           PageLengthCase{"Twenty", "/P:20", " 20 lines"},
                                           PageLengthCase{"Zero", "/P:0", " NON-STOP"},
                                           PageLengthCase{"Negative", "/P:-3", " NON-STOP"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunSequenceTest, LongNamesBreakTheFileNameLineBeforeTheSecondName) {
  const std::string name1 = std::string(26, 'f') + ".one";
  const std::string name2 = std::string(26, 's') + ".two";
  ASSERT_EQ(name1.size(), 30u);
  dir.make_file(name1, "A");
  dir.make_file(name2, "B");
  const std::string names = "Now Comparing... '" + name1 + "' <vs> '\r\n" + name2 + "'\r\n\r\n";
  // /P:15 pauses after the first difference line only if line_count counted the broken
  // line as one: 14 when the scan starts.
  const std::string expected =
      banner + crlf_lines({"Page Length = 15 lines", ""}) + names +
      crlf_lines(
          {"Comparison START OFFSET:: 0 (FIRST byte)", "", "Comparison END OFFSET:: 1 (LAST byte)",
           "", "Press <ESC> anytime to ABORT program...", "",
           "OFFSET::       0\xFAHex 0          Dec  65 <>  66    Hex 41 <> 42    Char A <> B"}) +
      pause_prompt + "\r\n";
  // Keys: none at position 1, "k" ends the pause, none at positions 2 and 3.
  EXPECT_EQ(run({name1, name2, "/P:15"}, key_file(bytes_of({0, 'k', 0, 0}))).output, expected);
}

struct RangeCase {
  const char* name;
  std::vector<std::string> switches;
  const char* start_line;  // after "Comparison START OFFSET::"
  const char* end_line;    // after "Comparison END OFFSET::"
};
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

class RangeSwitchTest : public DuoscanTest, public ::testing::WithParamInterface<RangeCase> {};

// Files of 5000 and 6000 bytes, equal over the first 5000 and 0 after: min_length 5000,
// and no difference anywhere in the range.
TEST_P(RangeSwitchTest, ClampsAndPrintsTheRange) {
  const RangeCase& c = GetParam();
  std::string content;
  for (int i = 0; i < 5000; ++i)
    content.push_back(static_cast<char>('a' + i % 26));
  dir.make_file("short.bin", content);
  dir.make_file("long.bin", content + std::string(1000, '\0'));
  std::vector<std::string> arguments = {"short.bin", "long.bin"};
  arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
  EXPECT_EQ(run(arguments).output,
            header_lines(" NON-STOP", "Now Comparing... 'short.bin' <vs> 'long.bin'", c.start_line,
                         c.end_line) +
                no_differences);
}

// How a switch reads is the switch table's, how a range is clamped the range table's;
// here, that the words given reach them and the lengths measured clamp the range.
INSTANTIATE_TEST_SUITE_P(
    Switches, RangeSwitchTest,
    ::testing::Values(
        RangeCase{"Defaults", {}, " 0 (FIRST byte)", " 5000 (LAST byte)"},
        RangeCase{"Start", {"/S:100"}, " 100 ", " 5000 (LAST byte)"},
        RangeCase{"StartPastShorterLength", {"/S:9000"}, " 5000 ", " 5000 (LAST byte)"},
        RangeCase{"EndPastShorterLength", {"/E:999999"}, " 0 (FIRST byte)", " 5000 (LAST byte)"},
        RangeCase{"TrailingBlankWord", {"/S:7 "}, " 7 ", " 5000 (LAST byte)"},
        // Word 9 and later are ignored, even one that could not be read.
        RangeCase{"NinthWordNotRead",
                  {"/S:1", "/S:2", "/S:3", "/S:4", "/S:5", "/S:6", "/S:1E999"},
                  " 6 ",
                  " 5000 (LAST byte)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunSequenceTest, BothFilesEmpty) {
  dir.make_file("a.bin", "");
  dir.make_file("b.bin", "");
  const std::string expected =
      banner +
      crlf_lines({"Page Length = NON-STOP", "", "Now Comparing... 'a.bin' <vs> 'b.bin'", ""}) +
      "Comparison START OFFSET:: 0 (FIRST byte)\r\n\r\nComparison END OFFSET:: 0 (LAST byte)"
      "\r\n\r\nPress <ESC> anytime to ABORT program...\r\n\r\nNo differences encountered ...\r\n";
  EXPECT_EQ(run({"a.bin", "b.bin"}).output, expected);
}

TEST_F(RunSequenceTest, LiteralHeaderLinesWithoutFirstAndLast) {
  dir.make_file("a.bin", std::string(5000, 'z'));
  dir.make_file("b.bin", std::string(5000, 'z'));
  const std::string expected = header_lines(" NON-STOP", "Now Comparing... 'a.bin' <vs> 'b.bin'",
                                            " 100 ", " 1000 (LAST = 5000 )") +
                               no_differences;
  EXPECT_EQ(run({"a.bin", "b.bin", "/S:100", "/E:1000"}).output, expected);
}

struct FatalCase {
  const char* name;
  const char* word;
  const char* message;
};
void PrintTo(const FatalCase& c, std::ostream* os) {
  *os << c.name;
}

class FatalSwitchTest : public DuoscanTest, public ::testing::WithParamInterface<FatalCase> {};

// Switches are read before anything after the banner is printed, so the report follows
// the banner directly.
TEST_P(FatalSwitchTest, EndsWithTheFatalReport) {
  dir.make_file("a.bin", "abc");
  dir.make_file("b.bin", "abd");
  EXPECT_EQ(run({"a.bin", "b.bin", "/P:3", GetParam().word}).output,
            banner + "\r\n" + GetParam().message + " in read_switches\r\n");
}

// Which words fail with which message is the switch table's; here, the report's place.
INSTANTIATE_TEST_SUITE_P(Values, FatalSwitchTest,
                         ::testing::Values(FatalCase{"Overflow", "/S:1E999", "Overflow"},
                                           FatalCase{"TypeMismatch", "/S:99999%", "Type mismatch"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunSequenceTest, SwitchFatalDoesNothingWhenAFileCannotBeOpened) {
  dir.make_file("a.bin", "abc");
  EXPECT_EQ(run({"missing.bin", "a.bin", "/S:1E999"}).output,
            banner + "\x07" + "ERROR!  CAN'T OPEN FILE1 'missing.bin' - TRY AGAIN...\r\n");
  EXPECT_EQ(run({"a.bin", "missing.bin", "/S:99999%"}).output,
            banner + "ERROR!  CAN'T OPEN FILE2 'missing.bin' - TRY AGAIN...\r\n");
}

}  // namespace
}  // namespace e2e
