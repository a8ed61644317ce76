// A stop signal from outside: the terminal is handed back while the program is stopped and
// taken again when it continues. Run as a job, the program really stops; leading its own
// session its process group is orphaned, the kernel does not stop it, and it carries on.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "expected_screen.h"
#include "flood_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

struct StopCase {
  std::string name;
  bool as_job;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) {
  return out << c.name;
}

class StopFromOutside : public ::testing::TestWithParam<StopCase> {
 protected:
  void start(std::vector<std::string> args) {
    LaunchOptions options = in_directory(directory_, std::move(args));
    options.as_job = GetParam().as_job;
    session_.start(DUOSCAN_BINARY, options);
  }

  // Stops the program. As a job: checks that the terminal is as it was found while the
  // program stands still. Then lets it continue.
  void stop_and_continue() {
    session_.record_output();
    std::size_t recorded_before = session_.recorded_output().size();
    session_.send_signal(SIGTSTP);
    if (GetParam().as_job) {
      ASSERT_TRUE(session_.wait_until([&] { return session_.stopped(); }))
          << "SIGTSTP did not stop the job\n"
          << session_.screen_dump();
      session_.read_all_written();
      EXPECT_EQ(describe_mode_difference(session_.modes_at_start(), session_.terminal_modes()), "")
          << "the keyboard was not given back before the stop";
      // What a shell prints meanwhile on the bottom row scrolls the whole screen.
      EXPECT_TRUE(session_.scrolls_whole_screen())
          << "the scrolling region was kept during the stop\n"
          << session_.screen_dump();
    } else {
      // Not stopped, the program gives the terminal back and takes it again at once: the
      // scrolling region is reset ("ESC [ r") and the keyboard is raw again. SIGCONT sent
      // before that would find nothing to continue.
      ASSERT_TRUE(session_.wait_until([&] {
        return session_.recorded_output().find("\x1b[r", recorded_before) != std::string::npos &&
               !session_.signal_pending(SIGTSTP) && keyboard_is_raw(session_);
      })) << "SIGTSTP was not handled\n"
          << session_.screen_dump();
    }
    session_.send_signal(SIGCONT);
  }

  // ESC ends the run, which leaves the terminal as it was found.
  void abort_and_check_terminal() {
    session_.type("\x1b");
    ASSERT_EQ(session_.wait_for_exit(), 0) << session_.screen_dump();
    EXPECT_FALSE(session_.ending_signal().has_value());
    EXPECT_TRUE(session_.screen_contains(abort_message)) << session_.screen_dump();
    EXPECT_EQ(describe_mode_difference(session_.modes_at_start(), session_.terminal_modes()), "");
    EXPECT_TRUE(session_.scrolls_whole_screen()) << "a scrolling region was left behind";
  }

  TempDir directory_;
  PtySession session_{25, 80};
};

TEST_P(StopFromOutside, DuringScanTakesTerminalBackAndCarriesOn) {
  directory_.make_file("a.bin", std::string(8 << 20, 'A'));
  directory_.make_file("b.bin", std::string(8 << 20, 'B'));
  start({"a.bin", "b.bin"});
  ASSERT_TRUE(session_.wait_until([&] { return scrolling_within_output_area(session_); }))
      << session_.screen_dump();
  ASSERT_TRUE(keyboard_is_raw(session_));

  stop_and_continue();
  if (HasFatalFailure()) return;
  long before = newest_offset_shown(session_);
  // Many more lines, and they scroll within the output area again.
  ASSERT_TRUE(session_.wait_until([&] {
    return newest_offset_shown(session_) > before + 20000 && scrolling_within_output_area(session_);
  })) << "newest offset before: "
      << before << "\n"
      << session_.screen_dump();
  EXPECT_FALSE(session_.stopped());
  EXPECT_TRUE(keyboard_is_raw(session_))
      << describe_mode_difference(session_.modes_at_start(), session_.terminal_modes());
  abort_and_check_terminal();
}

TEST_P(StopFromOutside, AtPagePauseKeepsWaitingForARawKey) {
  directory_.make_file("a.bin", std::string(100, 'A'));
  directory_.make_file("b.bin", std::string(100, 'B'));
  start({"a.bin", "b.bin", "/P:15"});
  ASSERT_TRUE(session_.wait_until([&] { return session_.row_text(15) == pause_prompt; }))
      << session_.screen_dump();

  stop_and_continue();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session_.wait_until([&] { return keyboard_is_raw(session_); }))
      << describe_mode_difference(session_.modes_at_start(), session_.terminal_modes());
  ASSERT_TRUE(session_.wait_until([&] { return ended_or_waiting_for_a_key(session_); }))
      << session_.screen_dump();
  ASSERT_TRUE(session_.running());
  EXPECT_FALSE(shows_row(session_, a_against_b_line(1))) << "the pause ended without a key\n"
                                                         << session_.screen_dump();

  // A single key, with no line end after it, ends the pause; it is not echoed (no row
  // of the run holds a q).
  session_.type("q");
  auto next_page_shown = [&] {
    for (int row = 0; row + 1 < session_.rows(); ++row) {
      if (stated_row(session_.row_text(row)) == a_against_b_line(15) &&
          session_.row_text(row + 1) == pause_prompt) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(session_.wait_until(next_page_shown)) << session_.screen_dump();
  for (const std::string& row : session_.screen_rows())
    EXPECT_EQ(row.find('q'), std::string::npos) << session_.screen_dump();
  EXPECT_EQ(session_.row_text(session_.rows() - 1), "") << session_.screen_dump();
  abort_and_check_terminal();
}

INSTANTIATE_TEST_SUITE_P(TerminalStop, StopFromOutside,
                         ::testing::Values(StopCase{"AsJob", true},
                                           StopCase{"OrphanedGroup", false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return info.param.name;
                         });

// Stopped by SIGSTOP, which no handler sees, while it has the terminal, then continued in
// the background as `bg` does: it gets on with the scan there, and both a signal that ends
// it and the end of its range end it, the terminal given back without a stop for touching
// it from the background.
struct BackgroundCase {
  std::string name;
  int signal_number;  // 0: the run ends by itself
};

std::ostream& operator<<(std::ostream& out, const BackgroundCase& c) {
  return out << c.name;
}

class EndInTheBackground : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(EndInTheBackground, EndsAndLeavesTheTerminalAsFound) {
  const BackgroundCase& c = GetParam();
  TempDir directory;
  // Lines enough that the run cannot end before it is stopped; with a signal to end it,
  // more than it could write before the signal comes.
  std::size_t length = c.signal_number == 0 ? 20000 : 8 << 20;
  directory.make_file("a.bin", std::string(length, 'A'));
  directory.make_file("b.bin", std::string(length, 'B'));
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.as_job = true;
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_until([&] { return shows_difference_line(session); }))
      << session.screen_dump();
  session.send_signal(SIGSTOP);
  ASSERT_TRUE(session.wait_until([&] { return session.stopped(); }));
  ASSERT_TRUE(session.put_job_in_background());
  session.send_signal(SIGCONT);
  if (c.signal_number != 0) {
    // A thousand lines more: the scan went on past taking up its work again.
    const long before = newest_offset_shown(session);
    ASSERT_TRUE(session.wait_until([&] {
      return session.stopped() || !session.running() ||
             newest_offset_shown(session) > before + 1000;
    })) << session.screen_dump();
    ASSERT_FALSE(session.stopped()) << "the scan did not go on in the background";
    ASSERT_TRUE(session.running());
    session.send_signal(c.signal_number);
  }

  std::optional<int> status = session.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << "the program did not end; stopped: " << session.stopped();
  if (c.signal_number == 0) {
    EXPECT_EQ(status, 0);
  } else {
    EXPECT_EQ(session.ending_signal(), c.signal_number) << "exit status " << *status;
  }
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    TerminalStop, EndInTheBackground,
    ::testing::Values(BackgroundCase{"Sigterm", SIGTERM}, BackgroundCase{"Sighup", SIGHUP},
                      BackgroundCase{"Sigint", SIGINT}, BackgroundCase{"EndOfRange", 0}),
    [](const ::testing::TestParamInfo<BackgroundCase>& info) { return info.param.name; });

}  // namespace
}  // namespace terminal_test
