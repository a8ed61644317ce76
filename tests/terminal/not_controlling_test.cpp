// The terminal as standard input and output of a process that does not have it as its
// controlling terminal (setsid duoscan ...): the keyboard is raw all the same, keys work
// as they do on the controlling terminal, and the terminal is left as it was found.
#include <gtest/gtest.h>

#include <string>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

TEST(NotControllingTerminal, KeysWorkAndTheTerminalIsLeftAsFound) {
  TempDir directory;
  directory.make_file("a.bin", std::string(100, 'A'));
  directory.make_file("b.bin", std::string(100, 'B'));
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/P:15"});
  options.without_controlling_terminal = true;
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_for_text(pause_prompt)) << session.screen_dump();
  EXPECT_TRUE(keyboard_is_raw(session))
      << describe_mode_difference(session.modes_at_start(), session.terminal_modes());

  // Ctrl-C is a key like any other: it ends the pause, unechoed.
  session.type("\x03");
  ASSERT_TRUE(session.wait_until([&] { return session.screen_contains(a_against_b_line(15)); }))
      << "the key did not end the pause\n"
      << session.screen_dump();
  EXPECT_FALSE(session.screen_contains("^C")) << session.screen_dump();
  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_TRUE(session.screen_contains(abort_message)) << session.screen_dump();
  EXPECT_FALSE(session.screen_contains("^[")) << session.screen_dump();
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

}  // namespace
}  // namespace terminal_test
