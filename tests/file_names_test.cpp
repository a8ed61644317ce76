// End to end: each file name is one argument exactly as given, opened, compared with the
// other name and shown byte for byte; switch words keep only the codes 33 to 122.
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

const std::string non_stop = "Page Length = NON-STOP\r\n\r\n";
// The range of two equal files of 3 bytes, and its end.
const std::string range_of_3 =
    "Comparison START OFFSET:: 0 (FIRST byte)\r\n\r\n"
    "Comparison END OFFSET:: 3 (LAST byte)\r\n\r\n"
    "Press <ESC> anytime to ABORT program...\r\n\r\n";
const std::string equal_3 = range_of_3 + "No differences encountered ...\r\n";

struct NameCase {
  const char* title;
  std::vector<std::string> arguments;
  // Everything after the banner.
  std::string shown;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.title;
}

class FileNameTest : public DuoscanTest, public ::testing::WithParamInterface<NameCase> {};

// Every file the rows name holds "abc". Each decoy, the name a rule that changed the
// name would open instead, holds 5 other bytes, so a wrong open shows in the range.
TEST_P(FileNameTest, OpensAndShowsTheNamesAsGiven) {
  const NameCase& c = GetParam();
  for (const char* name :
       {"b.bin", "my file", "notes.txt~", "caf\xC3\xA9.bin", "--name", "a.txt", "\x1b[2J.bin"})
    dir.make_file(name, "abc");
  dir.make_file("A.TXT", "abd");
  for (const char* decoy : {"my", "file", "notes.txt", "caf.bin", "A.BIN", "B.BIN"})
    dir.make_file(decoy, "zzzzz");
  EXPECT_EQ(run(c.arguments).output, banner + c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, FileNameTest,
    ::testing::Values(
        NameCase{"Blank",
                 {"my file", "b.bin"},
                 non_stop + "Now Comparing... 'my file' <vs> 'b.bin'\r\n\r\n" + equal_3},
        NameCase{"Tilde",
                 {"notes.txt~", "b.bin"},
                 non_stop + "Now Comparing... 'notes.txt~' <vs> 'b.bin'\r\n\r\n" + equal_3},
        // Redirected, a name's bytes are written as they stand.
        NameCase{"Utf8",
                 {"caf\xC3\xA9.bin", "b.bin"},
                 non_stop + "Now Comparing... 'caf\xC3\xA9.bin' <vs> 'b.bin'\r\n\r\n" + equal_3},
        NameCase{"ControlBytes",
                 {"\x1b[2J.bin", "b.bin"},
                 non_stop + "Now Comparing... '\x1b[2J.bin' <vs> 'b.bin'\r\n\r\n" + equal_3},
        NameCase{"LeadingDashesAfterTheEndOfTheOptions",
                 {"--", "--name", "b.bin"},
                 non_stop + "Now Comparing... '--name' <vs> 'b.bin'\r\n\r\n" + equal_3},
        NameCase{"LeadingDashesAsAPath",
                 {"./--name", "b.bin"},
                 non_stop + "Now Comparing... './--name' <vs> 'b.bin'\r\n\r\n" + equal_3},
        // Two files on a file system that tells capitals from small letters.
        NameCase{"CaseDifferentNames",
                 {"a.txt", "A.TXT"},
                 non_stop + "Now Comparing... 'a.txt' <vs> 'A.TXT'\r\n\r\n" + range_of_3 +
                     "OFFSET::       2\xFAHex 2          Dec  99 <> 100    Hex 63 <> 64    Char c "
                     "<> d\r\n"},
        NameCase{"SameNameByteForByte",
                 {"a.txt", "a.txt", "/P:5"},
                 "Page Length = 5 lines\r\n\r\nNow Comparing... 'a.txt' <vs> 'a.txt'\r\n\r\n"
                 "\x07"
                 "ERROR!  YOU MUST SPECIFY TWO >>>DIFFERENT<<< FILES TO COMPARE...\r\n"},
        NameCase{"TwoNamesForOneFile",
                 {"a.txt", "./a.txt"},
                 non_stop + "Now Comparing... 'a.txt' <vs> './a.txt'\r\n\r\n" + equal_3},
        // What once joined the command text and split it again: one argument, one word.
        NameCase{"OneArgumentWithABlankIsOneWord",
                 {"a.bin b.bin"},
                 "Usage: DUOSCAN File1 File2 [/S:start] [/E:end] [/P:page]\r\n\r\n"
                 "Where: File1 = first file to compare\r\n"
                 "       File2 = second file to compare to first\r\n"
                 "       start = optional offset to START comparison\r\n"
                 "         end = optional offset to END comparison\r\n"
                 "        page = page length in lines (default is NON-STOP)\r\n\r\n"
                 "DUOSCAN compares two files of ANY size BYTE for BYTE showing all\r\n"
                 "differences in DECimal, HEXadecimal and ASCII CHaRacter values.\r\n\r\n"},
        NameCase{"LeadingBlanksKept",
                 {"  b.bin", "b.bin"},
                 "\x07"
                 "ERROR!  CAN'T OPEN FILE1 '  b.bin' - TRY AGAIN...\r\n"},
        NameCase{"MissingNameShownAsGiven",
                 {"b.bin", "caf\xC3\xA9~.bin"},
                 "ERROR!  CAN'T OPEN FILE2 'caf\xC3\xA9~.bin' - TRY AGAIN...\r\n"},
        // A line end in a name is a line end of the report, CR LF like every other.
        NameCase{"CarriageReturnKept",
                 {"b.bin", "b.bin\r"},
                 "ERROR!  CAN'T OPEN FILE2 'b.bin\r\n' - TRY AGAIN...\r\n"},
        NameCase{
            "EmptySecondName", {"b.bin", ""}, "ERROR!  CAN'T OPEN FILE2 '' - TRY AGAIN...\r\n"},
        // A switch word is one argument: its blank is dropped, not a separator.
        NameCase{"SwitchWordWithABlank",
                 {"b.bin", "a.txt", "/S:1 /E:2", "/P:1 0"},
                 "Page Length = 10 lines\r\n\r\nNow Comparing... 'b.bin' <vs> 'a.txt'\r\n\r\n"
                 "Comparison START OFFSET:: 1 \r\n\r\n"
                 "Comparison END OFFSET:: 3 (LAST byte)\r\n\r\n"
                 "Press <ESC> anytime to ABORT program...\r\n\r\n"
                 "No differences encountered ...\r\n"}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace e2e
