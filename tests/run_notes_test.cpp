// End to end: what standard error tells once the run is over, when the report cannot tell
// it: a report the end of the key input cut short, a comparison the default end stopped
// before the end of the files. The report and the exit status stay as they were.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

constexpr std::int64_t big = 200000000;

struct NoteCase {
  const char* name;
  std::int64_t length;  // of both files, sparse; a difference at 150000000 when big
  std::vector<std::string> switches;
  const char* keys;        // the key input's path, or a file of these bytes when it starts with '='
  std::string report_end;  // what the report holds after its header
  std::string errors;
  const char* end_line;  // after "Comparison END OFFSET::"
};

void PrintTo(const NoteCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string difference_at_150000000 =
    "OFFSET::%150000000\xFAHex 8F0D180    Dec  48 <>  49    Hex 30 <> 31    Char 0 <> 1\r\n";

class StandardErrorNoteTest : public DuoscanTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(StandardErrorNoteTest, StandardErrorTellsWhatTheReportCannot) {
  const NoteCase& c = GetParam();
  dir.make_sparse("one.bin", c.length);
  dir.make_sparse("two.bin", c.length);
  if (c.length == big) differ_at(150000000, '0', '1');
  std::string keys = c.keys[0] == '=' ? key_file(c.keys + 1) : c.keys;
  std::vector<std::string> arguments = {"one.bin", "two.bin"};
  arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
  RunResult result = run(arguments, keys);
  EXPECT_EQ(result.output, pair_header(" 0 (FIRST byte)", c.end_line) + c.report_end);
  EXPECT_EQ(result.errors, c.errors);
}

// The files are one hole each: the first pass covers the whole range, and the poll after it
// finds the input at its end, as it would with the zeros written out.
INSTANTIATE_TEST_SUITE_P(
    Runs, StandardErrorNoteTest,
    ::testing::Values(
        NoteCase{"KeysFromDevNull",
                 3000,
                 {},
                 "/dev/null",
                 "",
                 "duoscan: the key input ended at offset 3001: the report is incomplete\n",
                 " 3000 (LAST byte)"},
        NoteCase{"KeysFromAnEmptyFile",
                 3000,
                 {},
                 "=",
                 "",
                 "duoscan: the key input ended at offset 3001: the report is incomplete\n",
                 " 3000 (LAST byte)"},
        NoteCase{"KeysFromDevZero", 3000, {}, "/dev/zero", no_differences, "", " 3000 (LAST byte)"},
        NoteCase{"EscAborts",
                 3000,
                 {},
                 "=\x1b",
                 "\r\nPROGRAM ABORTED (<ESC> key was pressed)\r\n",
                 "",
                 " 3000 (LAST byte)"},
        NoteCase{"TheDefaultEndBeforeTheDifference",
                 big,
                 {},
                 "/dev/zero",
                 no_differences,
                 "duoscan: stopped at the default end offset 100000000 of 200000000 bytes; give "
                 "/E:200000000 to compare the rest\n",
                 " 100000000 (LAST = 200000000 )"},
        NoteCase{"TheEndTheNoteGives",
                 big,
                 {"/E:200000000"},
                 "/dev/zero",
                 difference_at_150000000,
                 "",
                 " 200000000 (LAST byte)"},
        NoteCase{"AnEndGivenAtTheDefault",
                 big,
                 {"/E:100000000"},
                 "/dev/zero",
                 no_differences,
                 "",
                 " 100000000 (LAST = 200000000 )"},
        NoteCase{"FilesAsLongAsTheDefaultEnd",
                 100000000,
                 {},
                 "/dev/zero",
                 no_differences,
                 "",
                 " 100000000 (LAST byte)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
