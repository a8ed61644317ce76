// The terminal changes size during a long scan: from then on the output scrolls within
// every row of the new size but its last, and the scrolling region is reset at the end.
#include <gtest/gtest.h>

#include <string>

#include "expected_screen.h"
#include "flood_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

struct ResizeCase {
  std::string name;
  ScreenSize to;
};

std::ostream& operator<<(std::ostream& out, const ResizeCase& c) {
  return out << c.name;
}

class ResizeDuringScan : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeDuringScan, OutputScrollsAboveTheNewLastRow) {
  const ResizeCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", std::string(8 << 20, 'A'));
  directory.make_file("b.bin", std::string(8 << 20, 'B'));
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin"}));
  ASSERT_TRUE(session.wait_until([&] { return scrolling_within_output_area(session); }))
      << session.screen_dump();

  session.resize(c.to.rows, c.to.cols);
  long at_resize = newest_offset_shown(session);
  ASSERT_TRUE(session.wait_until([&] {
    return newest_offset_shown(session) > at_resize + 20000 &&
           scrolling_within_output_area(session);
  })) << "newest offset at the resize: "
      << at_resize << "\n"
      << session.screen_dump();
  // Lines still break at column 80 on a wider terminal: nothing beyond it.
  for (int row = 0; row < session.rows(); ++row) {
    for (int col = 80; col < session.cols(); ++col)
      EXPECT_EQ(session.cell_char(row, col), 0u) << "row " << row << ", column " << col;
  }

  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_TRUE(session.screen_contains(abort_message)) << session.screen_dump();
  EXPECT_EQ(session.row_text(session.rows() - 1), "") << session.screen_dump();
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

INSTANTIATE_TEST_SUITE_P(TerminalResize, ResizeDuringScan,
                         ::testing::Values(ResizeCase{"Taller", {30, 80}},
                                           ResizeCase{"Shorter", {20, 80}},
                                           ResizeCase{"ShorterAndWider", {16, 120}}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace terminal_test
