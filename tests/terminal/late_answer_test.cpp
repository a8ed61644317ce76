// A terminal that answers the cursor query later than the program waits for it (a slow
// link): the answer, whole or in two pieces, is never a key, and none of it is left in
// the terminal's input for the shell once the run has ended.
#include <gtest/gtest.h>

#include <string>

#include "expected_screen.h"
#include "pty_session.h"
#include "support/read_faults.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

constexpr auto late = 400ms;
// The first byte of a split answer alone, the rest this much later.
constexpr auto split_gap = 60ms;

struct LateCase {
  const char* name;
  bool split;
};

const LateCase late_cases[] = {{"Whole", false}, {"Split", true}};

class LateAnswer : public ::testing::TestWithParam<LateCase> {};

// The run is over long before the answer comes: the program waits for it on the way out
// and takes it from the terminal's input. (Not the terminal's controlling process, the
// program leaves the terminal open as a shell would when it ends, input and all.)
TEST_P(LateAnswer, AfterTheRunHasEndedIsNotLeftForTheShell) {
  const LateCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", std::string(3, 'A'));
  directory.make_file("b.bin", std::string(3, 'B'));
  PtySession session(25, 80);
  session.delay_answers(late, c.split ? split_gap : 0ms);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.without_controlling_terminal = true;
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  session.send_delayed_answers();
  // A key typed after the answers reaches the input after them: once it is there, so is
  // whatever is left of them.
  session.type("x");
  ASSERT_TRUE(session.wait_unread([&] { return session.unread_input() > 0; }));

  ASSERT_GE(session.cursor_queries(), 1);
  EXPECT_EQ(session.delayed_answers_sent(), session.cursor_queries());
  EXPECT_EQ(session.unread_input(), 1) << "the answer was left in the terminal's input";
  EXPECT_TRUE(shows_row(session, a_against_b_line(2))) << session.screen_dump();
}

// The answer comes while the program waits at a page pause, where ESC aborts: it is no
// key, and the key typed after it ends the pause.
TEST_P(LateAnswer, DuringThePauseIsNoKey) {
  const LateCase& c = GetParam();
  TempDir directory;
  // One page: the header and the first line, then the pause, then the rest.
  directory.make_file("a.bin", std::string(10, 'A'));
  directory.make_file("b.bin", std::string(10, 'B'));
  PtySession session(25, 80);
  session.hold_answers(c.split ? split_gap : 0ms);
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin", "/P:15"}));
  ASSERT_TRUE(session.wait_for_text(pause_prompt)) << session.screen_dump();
  ASSERT_TRUE(session.wait_unread([&] { return session.waits_without_limit(); }));
  session.release_answers();
  ASSERT_TRUE(session.wait_until(
      [&] { return session.delayed_answers_sent() == 1 || !session.running(); }));
  // The program has read the answer and waits for a key again, or has ended.
  ASSERT_TRUE(session.wait_until([&] {
    return !session.running() || (session.unread_input() == 0 && session.waits_without_limit());
  }));
  EXPECT_FALSE(session.screen_contains(abort_message)) << session.screen_dump();
  ASSERT_TRUE(session.running()) << session.screen_dump();
  session.type(" ");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  EXPECT_FALSE(session.screen_contains(abort_message)) << session.screen_dump();
  EXPECT_TRUE(shows_row(session, a_against_b_line(9))) << session.screen_dump();
}

// The answer comes while a scan of two equal files goes on, its reads made slow so that it
// still goes on then: it is no key, and the scan runs to its end.
TEST_P(LateAnswer, DuringAScanIsNoKey) {
  const LateCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", std::string(32 << 20, 'A'));
  directory.make_file("b.bin", std::string(32 << 20, 'A'));
  PtySession session(25, 80);
  session.delay_answers(late, c.split ? split_gap : 0ms);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/E:40000000"});
  // Short waits, so that the keys are looked at often between the reads.
  options.environment = e2e::slow_reads(3);
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_until(
      [&] { return session.delayed_answers_sent() == 1 || !session.running(); }));
  ASSERT_EQ(session.wait_for_exit(60s), 0) << session.screen_dump();

  EXPECT_FALSE(session.screen_contains(abort_message)) << session.screen_dump();
  EXPECT_TRUE(session.screen_contains(no_differences)) << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(SlowTerminal, LateAnswer, ::testing::ValuesIn(late_cases),
                         [](const ::testing::TestParamInfo<LateCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace terminal_test
