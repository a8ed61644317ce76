// The terminal goes away under the program (its window is closed) while it waits at a
// page pause or scans: the program ends at once, by the hang-up signal or, when it was
// started with that signal ignored, by the end of its input.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

struct HangUpCase {
  std::string name;
  std::vector<int> ignored_signals;
  int expected_signal;  // 0: the program exits with status 0
};

std::ostream& operator<<(std::ostream& out, const HangUpCase& c) {
  return out << c.name;
}

const std::vector<HangUpCase> hang_up_cases = {
    {"DefaultDisposition", {}, SIGHUP},
    // As under nohup: no signal ends it, the key wait must see the hang-up itself rather
    // than wait, or poll, for ever.
    {"SighupIgnored", {SIGHUP}, 0},
};

class HangUpAtPause : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpAtPause, EndsPromptly) {
  const HangUpCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", std::string(100, 'A'));
  directory.make_file("b.bin", std::string(100, 'B'));
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/P:15"});
  options.ignored_signals = c.ignored_signals;
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_until([&] { return session.row_text(15) == pause_prompt; }))
      << session.screen_dump();

  session.hang_up();
  std::optional<int> status = session.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "the program did not end after the hang-up";
  if (c.expected_signal == 0) {
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(session.ending_signal().has_value())
        << "ended by signal " << session.ending_signal().value_or(0);
  } else {
    EXPECT_EQ(session.ending_signal(), c.expected_signal) << "exit status " << *status;
  }
}

INSTANTIATE_TEST_SUITE_P(TerminalHangUp, HangUpAtPause, ::testing::ValuesIn(hang_up_cases),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) {
                           return info.param.name;
                         });

// A scan of equal files far longer than the test's patience: with the hang-up signal
// ignored, the polls of the scan must notice that no key can ever come again.
TEST(TerminalHangUp, DuringAScanWithSighupIgnoredEndsTheRun) {
  TempDir directory;
  constexpr std::int64_t size = 200'000'000'000;
  directory.make_sparse("a.bin", size);
  directory.make_sparse("b.bin", size);
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/E:199999999999"});
  options.ignored_signals = {SIGHUP};
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_for_text("Press <ESC> anytime to ABORT program..."))
      << session.screen_dump();

  session.hang_up();
  std::optional<int> status = session.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "the scan went on after the hang-up";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(session.ending_signal().has_value());
}

}  // namespace
}  // namespace terminal_test
