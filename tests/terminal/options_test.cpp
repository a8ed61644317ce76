// The options on a terminal: --help and --quiet leave it as they found it. No cursor
// query, no mode changed, nothing written by --quiet, and Ctrl-C ends a --quiet run as it
// ends any command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "pty_session.h"
#include "support/read_faults.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

TEST(OptionsOnTheTerminal, HelpIsWrittenAsPlainLinesAndTheTerminalIsNotTouched) {
  TempDir directory;
  // Tall enough for the whole help below the prompt, so that its first line is still there.
  PtySession session(45, standard_size.cols);
  session.feed_terminal("prompt$\r\n");
  session.start(DUOSCAN_BINARY, in_directory(directory, {"--help", "none.bin", "none.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_EQ(session.cursor_queries(), 0);
  EXPECT_EQ(session.row_text(0), "prompt$");
  EXPECT_EQ(session.row_text(1),
            "Usage: duoscan [OPTION]... FILE1 FILE2 [/S:start] [/E:end] [/P:page]");
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was set";
}

TEST(OptionsOnTheTerminal, QuietWritesNothingAndCtrlCEndsIt) {
  TempDir directory;
  // Several reads long, each made slow: the run is still reading when Ctrl-C comes.
  directory.make_file("a.bin", repeated('A', 1 << 20));
  directory.make_file("b.bin", repeated('A', 1 << 20));
  const std::string started = directory.path() + "/reading";
  LaunchOptions options = in_directory(directory, {"--quiet", "a.bin", "b.bin"});
  std::vector<std::string> environment = e2e::slow_reads(60000);
  environment.push_back("READ_STARTED=" + started);
  options.launcher = {"/usr/bin/env"};
  options.launcher.insert(options.launcher.end(), environment.begin(), environment.end());
  PtySession session(standard_size.rows, standard_size.cols);
  session.feed_terminal("prompt$\r\n");
  session.start(DUOSCAN_BINARY, options);
  // Once it reads, whatever it would have done to the terminal it has done.
  ASSERT_TRUE(session.wait_until([&] { return ::access(started.c_str(), F_OK) == 0; }))
      << "the run never came to read";
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
  session.type("\x03");
  session.wait_for_exit();
  EXPECT_EQ(session.ending_signal(), SIGINT);
  EXPECT_EQ(session.cursor_queries(), 0);
  // The terminal itself echoes the Ctrl-C; the run wrote nothing.
  std::vector<std::string> expected = {"prompt$", "^C"};
  expected.resize(standard_size.rows);
  EXPECT_TRUE(screen_is(session, expected));
}

}  // namespace
}  // namespace terminal_test
