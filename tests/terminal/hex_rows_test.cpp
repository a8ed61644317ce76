// The side-by-side rows on a terminal: as wide as a row where the window has room for it,
// each row as two lines, file 1's over file 2's, where it has not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

// File 1's bytes of the first row, the third marked as differing, and file 2's.
const std::string first_row1 =
    "  30 31 32*33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|";
const std::string first_row2 =
    "  30 31 58*33 34 35 36 37  38 39 61 62 63 64 65 66  |01X3456789abcdef|";
// The second row: four bytes, the rest of the row blank.
const std::string second_row1 =
    "  67 68 69 6A                                       |ghij            |";

struct WidthCase {
  int columns;
  // The screen's rows from the top, their trailing blanks left out.
  std::vector<std::string> rows;
};

class HexRowsOnTheTerminal : public ::testing::TestWithParam<WidthCase> {};

TEST_P(HexRowsOnTheTerminal, RowsFitTheWindow) {
  const WidthCase& c = GetParam();
  TempDir directory;
  directory.make_file("one.bin", "0123456789abcdefghij");
  directory.make_file("two.bin", "01X3456789abcdefghij");
  PtySession session(24, c.columns);
  session.start(DUOSCAN_BINARY,
                in_directory(directory, {"--format=hex", "--color=never", "one.bin", "two.bin"}));
  ASSERT_EQ(session.wait_for_exit(20s), 1) << session.screen_dump();
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    std::string row = session.row_text(static_cast<int>(i));
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.rows[i]) << "row " << i << "\n"
                                                                       << session.screen_dump();
  }
  // No row reaches the window's last column: none was wrapped by the terminal.
  for (const std::string& row : session.screen_rows()) {
    std::size_t width = row.find_last_not_of(' ') + 1;
    EXPECT_LT(width, static_cast<std::size_t>(c.columns)) << session.screen_dump();
  }
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Widths, HexRowsOnTheTerminal,
    ::testing::Values(WidthCase{80,
                                {"00000000" + first_row1, "        " + first_row2,
                                 "00000010" + second_row1, "        " + second_row1, ""}},
                      WidthCase{200,
                                {"00000000" + first_row1 + first_row2,
                                 "00000010" + second_row1 + second_row1, ""}}),
    [](const ::testing::TestParamInfo<WidthCase>& info) {
      return std::to_string(info.param.columns) + "Columns";
    });

}  // namespace
}  // namespace terminal_test
