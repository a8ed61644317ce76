// Standard input from a file, output on the terminal: the keyboard's modes are never
// touched, the output still scrolls above the last row, and the terminal's own signal
// keys and signals from outside end the run with the terminal as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "expected_screen.h"
#include "flood_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

struct EndingCase {
  std::string name;
  int differences;
  // Ends the run once lines are scrolling; empty: the run ends by itself.
  std::function<void(PtySession&)> end_run;
  int expected_signal;  // 0: the program exits with status 0
};

std::ostream& operator<<(std::ostream& out, const EndingCase& c) {
  return out << c.name;
}

const std::vector<EndingCase> ending_cases = {
    {"EndOfRange", 40, nullptr, 0},
    {"SigintSent", 8 << 20, [](PtySession& s) { s.send_signal(SIGINT); }, SIGINT},
    {"SigtermSent", 8 << 20, [](PtySession& s) { s.send_signal(SIGTERM); }, SIGTERM},
    // The terminal's line discipline still turns Ctrl-C into SIGINT.
    {"CtrlCTyped", 8 << 20, [](PtySession& s) { s.type("\x03"); }, SIGINT},
};

class InputFromFile : public ::testing::TestWithParam<EndingCase> {};

TEST_P(InputFromFile, LeavesKeyboardAloneAndScrollsAboveLastRow) {
  const EndingCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", repeated('A', c.differences));
  directory.make_file("b.bin", repeated('B', c.differences));
  PtySession session(25, 80);
  // A line already on the last row stays there: only the rows above it scroll.
  session.feed_terminal("\x1b[25;1HSTATUS LINE\x1b[1;1H");
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.standard_input = "/dev/zero";
  session.start(DUOSCAN_BINARY, options);

  std::string changed_modes;
  auto modes_as_found = [&] {
    if (changed_modes.empty()) {
      changed_modes = describe_mode_difference(session.modes_at_start(), session.terminal_modes());
    }
    return changed_modes.empty();
  };
  if (c.end_run) {
    ASSERT_TRUE(session.wait_until([&] {
      return !modes_as_found() ||
             (session.row_text(24) == "STATUS LINE" && newest_offset_shown(session) > 30 &&
              a_against_b_offset(session.row_text(22)) > 0);
    })) << session.screen_dump();
    EXPECT_EQ(changed_modes, "") << "the modes changed during the run";
    c.end_run(session);
  }
  std::optional<int> status = session.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << session.screen_dump();
  if (c.expected_signal == 0) {
    EXPECT_EQ(status, 0) << session.screen_dump();
    std::vector<std::string> written = run_header_rows("a.bin", "b.bin", c.differences);
    for (int offset = 0; offset < c.differences; ++offset)
      written.push_back(a_against_b_line(offset));
    EXPECT_TRUE(screen_is(session, scrolled_screen(25, {}, written, "STATUS LINE")));
  } else {
    EXPECT_EQ(session.ending_signal(), c.expected_signal) << "exit status " << *status << "\n"
                                                          << session.screen_dump();
    EXPECT_EQ(session.row_text(24), "STATUS LINE") << session.screen_dump();
  }
  EXPECT_TRUE(modes_as_found()) << changed_modes;
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

INSTANTIATE_TEST_SUITE_P(TerminalInputFromFile, InputFromFile, ::testing::ValuesIn(ending_cases),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           return info.param.name;
                         });

// One of the files is standard input, on a file of ESC bytes: none is a key, and a page
// pause, which no key can answer, goes on at once; the whole report is written.
TEST(InputAsAFile, GivesNoKeysAndPausesGoOn) {
  TempDir directory;
  const int differences = 30;
  directory.make_file("a.bin", repeated('A', differences));
  directory.make_file("esc.bin", repeated('\x1b', differences));
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"--exit-code", "a.bin", "/dev/stdin", "/P:20"});
  options.standard_input = directory.path_of("esc.bin");
  session.start(DUOSCAN_BINARY, options);
  std::optional<int> status = session.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << session.screen_dump();
  EXPECT_EQ(status, 1) << session.screen_dump();
  std::string screen;
  for (const std::string& row : session.screen_rows())
    screen += row + "\n";
  EXPECT_NE(screen.find("OFFSET::      29"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("ABORTED"), std::string::npos) << screen;
}

}  // namespace
}  // namespace terminal_test
