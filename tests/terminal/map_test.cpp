// The difference map on a terminal: the grid as wide as the window, the status line while
// the scan runs, ESC ending the scan with a partial map, the terminal left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_session.h"
#include "support/read_faults.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

// The columns a row of the screen shows, its trailing blanks left out.
std::size_t shown_width(const std::string& row) {
  std::size_t width = 0;
  for (unsigned char c : row) {
    if ((c & 0xC0) != 0x80) ++width;
  }
  return width;
}

TEST(MapOnTheTerminal, EscDuringTheScanGivesThePartialMapAsWideAsTheWindow) {
  TempDir directory;
  directory.make_file("a.bin", repeated('A', 4 << 20));
  directory.make_file("b.bin", repeated('B', 4 << 20));
  LaunchOptions options = in_directory(directory, {"--map", "a.bin", "b.bin"});
  // Each read slow: the scan is still going when the status line has come and ESC is typed.
  options.environment = e2e::slow_reads(100);
  PtySession session(20, 60);
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_for_text(" MB of ", 20s)) << session.screen_dump();
  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(60s), 1) << session.screen_dump();
  EXPECT_FALSE(session.screen_contains(" MB of ")) << session.screen_dump();
  EXPECT_TRUE(session.screen_contains("partial map: ESC ended the scan at offset "))
      << session.screen_dump();
  // The whole map stands on the screen, its title at the top.
  EXPECT_TRUE(session.row_text(0).starts_with("map of 'a.bin' <vs> 'b.bin'"))
      << session.screen_dump();
  // The grid's rows fill the window's 60 columns but for the offset's and the frame's.
  int grid_rows = 0;
  for (const std::string& row : session.screen_rows()) {
    if (row.find(" │") == std::string::npos || !row.ends_with("│")) continue;
    ++grid_rows;
    if (grid_rows == 1) {
      EXPECT_EQ(shown_width(row), 60u - 1) << session.screen_dump();
    }
  }
  // As many rows as leave room for the title, the legend and the prompt.
  EXPECT_GE(grid_rows, 2) << session.screen_dump();
  EXPECT_LE(grid_rows, 20 - 8) << session.screen_dump();
  // Cells not reached show as such.
  EXPECT_TRUE(session.screen_contains("?")) << session.screen_dump();
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
}

}  // namespace
}  // namespace terminal_test
