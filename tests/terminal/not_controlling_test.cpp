// A keyboard that is not the controlling terminal: the terminal of a process that does
// not have it as its controlling terminal (setsid duoscan ...), or standard input from
// another terminal. The keyboard is raw all the same, keys work as they do on the
// controlling terminal, and the terminals are left as they were found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

// Starts the program on two files that differ in every byte, with a page pause after the
// first line, and waits for the pause; adjust sets how it is launched.
void start_at_pause(PtySession& session, const TempDir& directory,
                    const std::function<void(LaunchOptions&)>& adjust) {
  directory.make_file("a.bin", std::string(100, 'A'));
  directory.make_file("b.bin", std::string(100, 'B'));
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/P:15"});
  adjust(options);
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_for_text(pause_prompt)) << session.screen_dump();
}

TEST(NotControllingTerminal, KeysWorkAndTheTerminalIsLeftAsFound) {
  TempDir directory;
  PtySession session(25, 80);
  ASSERT_NO_FATAL_FAILURE(start_at_pause(session, directory, [](LaunchOptions& options) {
    options.without_controlling_terminal = true;
  }));
  EXPECT_TRUE(keyboard_is_raw(session))
      << describe_mode_difference(session.modes_at_start(), session.terminal_modes());

  // Ctrl-C is a key like any other: it ends the pause, unechoed.
  session.type("\x03");
  ASSERT_TRUE(session.wait_until([&] { return shows_row(session, a_against_b_line(15)); }))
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

// Standard input from a second terminal, the output on the first: the keyboard terminal is
// made raw and its keys work, and the output terminal is not asked where its cursor is,
// since its answer would land in its own input, for whatever reads that, and never reach
// the program.
TEST(NotControllingTerminal, KeyboardOnAnotherTerminal) {
  int keyboard_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(keyboard_master, 0);
  ASSERT_EQ(::grantpt(keyboard_master), 0);
  ASSERT_EQ(::unlockpt(keyboard_master), 0);
  std::string keyboard_path = ::ptsname(keyboard_master);
  int keyboard = ::open(keyboard_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(keyboard, 0);
  termios keyboard_at_start{};
  ASSERT_EQ(::tcgetattr(keyboard, &keyboard_at_start), 0);

  TempDir directory;
  PtySession session(25, 80);
  ASSERT_NO_FATAL_FAILURE(start_at_pause(
      session, directory, [&](LaunchOptions& options) { options.standard_input = keyboard_path; }));
  termios keyboard_modes{};
  ASSERT_EQ(::tcgetattr(keyboard, &keyboard_modes), 0);
  EXPECT_EQ(keyboard_modes.c_lflag & (ICANON | ECHO), 0u) << "the keyboard is not raw";
  EXPECT_EQ(session.cursor_queries(), 0) << "the output terminal was asked for its cursor";

  ASSERT_EQ(::write(keyboard_master, "\x03", 1), 1);
  EXPECT_TRUE(session.wait_until([&] { return shows_row(session, a_against_b_line(15)); }))
      << "the key did not end the pause\n"
      << session.screen_dump();
  ASSERT_EQ(::write(keyboard_master, "\x1b", 1), 1);
  EXPECT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  ASSERT_EQ(::tcgetattr(keyboard, &keyboard_modes), 0);
  EXPECT_EQ(describe_mode_difference(keyboard_at_start, keyboard_modes), "");
  ::close(keyboard);
  ::close(keyboard_master);
}

}  // namespace
}  // namespace terminal_test
