// A terminal that cannot move its cursor (TERM=dumb): plain lines with their glyphs and
// CR LF, not one control sequence on any way out, and the keys as on any terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

struct PlainCase {
  const char* name;
  const char* key;  // typed at the page pause
  std::vector<std::string> rows_after_the_pause;
};

void PrintTo(const PlainCase& c, std::ostream* os) {
  *os << c.name;
}

class PlainTerminal : public ::testing::TestWithParam<PlainCase> {};

// Two differences with /P:15: a pause after the first; the key typed there goes on or
// aborts. Output longer than the screen scrolls it as a terminal without a region does.
TEST_P(PlainTerminal, WritesNoControlSequence) {
  const PlainCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", std::string("\x01xy", 3));
  directory.make_file("b.bin", std::string("AxZ", 3));
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/P:15"});
  options.term = "dumb";
  session.start(DUOSCAN_BINARY, options);

  std::vector<std::string> rows = run_header_rows("a.bin", "b.bin", 3);
  rows[4] = "Page Length = 15 lines";
  rows.push_back(difference_row(0, 1, 'A', "\u263A", "A"));
  ASSERT_TRUE(session.wait_for_text(pause_prompt)) << session.screen_dump();
  rows.push_back(pause_prompt);
  // From the top row, where the terminal had its cursor: no output area, no query.
  EXPECT_TRUE(screen_is(session, scrolled_screen(25, {}, rows)));
  EXPECT_TRUE(keyboard_is_raw(session));
  session.type(c.key);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  rows.back() += c.rows_after_the_pause.front();
  rows.insert(rows.end(), c.rows_after_the_pause.begin() + 1, c.rows_after_the_pause.end());
  EXPECT_TRUE(screen_is(session, scrolled_screen(25, {}, rows)));
  EXPECT_EQ(session.escapes_written(), 0);
  EXPECT_EQ(session.cursor_queries(), 0);
  EXPECT_EQ(session.terminal_modes().c_lflag, session.modes_at_start().c_lflag);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PlainTerminal,
    ::testing::Values(PlainCase{"AnyKeyGoesOn", "k", {"", difference_row(2, 'y', 'Z', "y", "Z")}},
                      PlainCase{"EscAborts", "\x1b", {"", abort_message}}),
    [](const auto& info) { return std::string(info.param.name); });

// More lines than the screen has rows: the terminal scrolls by itself, the last row used
// too, and every line stays whole.
TEST(PlainTerminalOutput, LongOutputScrollsTheWholeScreen) {
  TempDir directory;
  directory.make_file("a.bin", std::string(30, 'A'));
  directory.make_file("b.bin", std::string(30, 'B'));
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.term = "dumb";
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> rows;
  for (long offset = 6; offset < 30; ++offset)
    rows.push_back(a_against_b_line(offset));
  rows.push_back("");
  EXPECT_TRUE(screen_is(session, rows));
  EXPECT_EQ(session.escapes_written(), 0);
  EXPECT_TRUE(session.bells().empty());
}

}  // namespace
}  // namespace terminal_test
