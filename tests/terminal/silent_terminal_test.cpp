// A terminal that never answers the cursor position query: the program waits for the
// answer only a short while, then runs as usual from where the cursor stands.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

// The bytes a shell writes to show lines from the top row, the cursor then below them.
std::string typed_lines(const std::vector<std::string>& lines) {
  std::string bytes = "\x1b[1;1H";
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> shell_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i)
    lines.push_back("shell line " + std::to_string(i));
  return lines;
}

class SilentTerminal : public ::testing::TestWithParam<std::tuple<ScreenSize, std::string>> {};

TEST_P(SilentTerminal, RunShowsEverythingFromWhereTheCursorStands) {
  auto [size, start] = GetParam();
  // Below a prompt, or on the last row of a screen a shell has filled.
  std::vector<std::string> before =
      start == "BelowPrompt" ? std::vector<std::string>{"prompt$"} : shell_lines(size.rows - 1);
  const int differences = 3;
  TempDir directory;
  directory.make_file("a.bin", repeated('A', differences));
  directory.make_file("b.bin", repeated('B', differences));
  PtySession session(size.rows, size.cols);
  session.answer_queries(false);
  session.feed_terminal(typed_lines(before));
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_GE(session.cursor_queries(), 1) << "the program never asked where the cursor is";

  std::vector<std::string> written = run_header_rows("a.bin", "b.bin", differences);
  for (int offset = 0; offset < differences; ++offset)
    written.push_back(a_against_b_line(offset));
  EXPECT_TRUE(screen_is(session, scrolled_screen(size.rows, before, written)));
  int lines_shown = static_cast<int>(before.size() + written.size());
  int cursor_row = std::min(lines_shown, size.rows - 2);
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{cursor_row, 0})) << session.screen_dump();
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

INSTANTIATE_TEST_SUITE_P(TerminalWithoutAnswers, SilentTerminal,
                         ::testing::Combine(::testing::Values(standard_size, wide_size),
                                            ::testing::Values("BelowPrompt", "OnLastRow")),
                         [](const ::testing::TestParamInfo<SilentTerminal::ParamType>& info) {
                           return size_name(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param);
                         });

// Keys typed while the program waits in vain for the answer are kept for the run.
TEST(TerminalWithoutAnswers, KeyTypedAheadIsKept) {
  TempDir directory;
  directory.make_file("a.bin", repeated('A', 1000));
  directory.make_file("b.bin", repeated('B', 1000));
  PtySession session(25, 80);
  session.answer_queries(false);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.typed_ahead = "\x1b";
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_GE(session.cursor_queries(), 1);

  EXPECT_EQ(session.row_text(12), "Press <ESC> anytime to ABORT program...")
      << session.screen_dump();
  EXPECT_EQ(session.row_text(15), abort_message) << session.screen_dump();
  EXPECT_FALSE(shows_difference_line(session)) << session.screen_dump();
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
}

}  // namespace
}  // namespace terminal_test
