// The note of a run cut short, on a terminal: standard error tells it once the terminal
// is given back, on a line of its own below the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

TEST(NotesOnTheTerminal, KeyInputThatEndsIsToldBelowTheReport) {
  TempDir directory;
  directory.make_file("a.bin", "abc");
  directory.make_file("b.bin", "abd");
  const std::string keys = directory.make_file("keys.in", "");
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.standard_input = keys;
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> rows = run_header_rows("a.bin", "b.bin", 3);
  rows.push_back("duoscan: the key input ended at offset 0: the report is incomplete");
  EXPECT_TRUE(screen_is(session, scrolled_screen(25, {}, rows)));
  EXPECT_TRUE(session.scrolls_whole_screen());
}

}  // namespace
}  // namespace terminal_test
