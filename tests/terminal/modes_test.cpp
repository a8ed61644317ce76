// The terminal is handed back as it was found, however the run ends; and the bell sounds
// before the two messages that call for it.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

struct EndingCase {
  std::string name;
  std::vector<std::string> args;
  // Waits for the moment to act, then ends the run.
  std::function<void(PtySession&)> end_run;
  int expected_signal;  // 0: the program exits with status 0
  // Compares files long enough that a scan is still going when the run is ended.
  bool long_files = false;
};

std::ostream& operator<<(std::ostream& out, const EndingCase& c) {
  return out << c.name;
}

void wait_for_pause(PtySession& session) {
  ASSERT_TRUE(session.wait_for_text(pause_prompt)) << session.screen_dump();
}

const std::vector<EndingCase> ending_cases = {
    {"EndOfRange", {"a.bin", "b.bin"}, [](PtySession&) {}, 0},
    {"Usage", {}, [](PtySession&) {}, 0},
    {"SameNames", {"a.bin", "a.bin"}, [](PtySession&) {}, 0},
    {"OpenError", {"missing.bin", "b.bin"}, [](PtySession&) {}, 0},
    {"EscAtPause",
     {"a.bin", "b.bin", "/P:15"},
     [](PtySession& s) {
       wait_for_pause(s);
       s.type("\x1b");
     },
     0},
    {"KeyAfterFatalReport",
     {"a.bin", "b.bin", "/S:99999%"},
     [](PtySession& s) {
       ASSERT_TRUE(s.wait_for_text("Hit any key to return to system")) << s.screen_dump();
       answer_the_fatal_report(s);
     },
     0},
    {"SigtermDuringScan",
     {"long1.bin", "long2.bin"},
     [](PtySession& s) {
       ASSERT_TRUE(s.wait_until([&] { return shows_difference_line(s); })) << s.screen_dump();
       s.send_signal(SIGTERM);
     },
     SIGTERM,
     true},
};

// Every signal whose default action ends the process, sent at the pause: the terminal is
// given back first, then the same signal ends the process.
std::vector<EndingCase> with_ending_signals(std::vector<EndingCase> cases) {
  const std::pair<std::string, int> signals[] = {
      {"Sigterm", SIGTERM},   {"Sighup", SIGHUP},    {"Sigint", SIGINT},   {"Sigquit", SIGQUIT},
      {"Sigusr1", SIGUSR1},   {"Sigusr2", SIGUSR2},  {"Sigalrm", SIGALRM}, {"Sigvtalrm", SIGVTALRM},
      {"Sigprof", SIGPROF},   {"Sigxcpu", SIGXCPU},  {"Sigabrt", SIGABRT}, {"Sigsegv", SIGSEGV},
      {"Sigbus", SIGBUS},     {"Sigfpe", SIGFPE},    {"Sigill", SIGILL},   {"Sigtrap", SIGTRAP},
      {"Sigsys", SIGSYS},     {"Sigio", SIGIO},      {"Sigpwr", SIGPWR},   {"Sigstkflt", SIGSTKFLT},
      {"Sigrtmin", SIGRTMIN}, {"Sigrtmax", SIGRTMAX}};
  for (const auto& [name, number] : signals) {
    int signal_number = number;
    cases.push_back({name + "AtPause",
                     {"a.bin", "b.bin", "/P:15"},
                     [signal_number](PtySession& s) {
                       wait_for_pause(s);
                       s.send_signal(signal_number);
                     },
                     signal_number});
  }
  return cases;
}

class RunEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RunEnding, LeavesTerminalModesAndScrollingAsFound) {
  const EndingCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", std::string(100, 'A'));
  directory.make_file("b.bin", std::string(100, 'B'));
  if (c.long_files) {
    directory.make_file("long1.bin", std::string(8 << 20, 'A'));
    directory.make_file("long2.bin", std::string(8 << 20, 'B'));
  }
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, c.args));
  c.end_run(session);
  if (HasFatalFailure()) return;
  std::optional<int> status = session.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << session.screen_dump();
  if (c.expected_signal == 0) {
    EXPECT_EQ(status, 0) << session.screen_dump();
  } else {
    EXPECT_EQ(session.ending_signal(), c.expected_signal) << "exit status " << *status << "\n"
                                                          << session.screen_dump();
  }

  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
  EXPECT_TRUE(session.cursor_visible());
  EXPECT_FALSE(session.alternate_screen());
  // The cursor stands at the start of a row below everything written.
  ZeroBasedCursor at = session.cursor();
  EXPECT_EQ(at.col, 0) << session.screen_dump();
  for (int row = at.row; row < session.rows(); ++row) {
    EXPECT_EQ(session.row_text(row), "") << session.screen_dump();
  }
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

INSTANTIATE_TEST_SUITE_P(TerminalModes, RunEnding,
                         ::testing::ValuesIn(with_ending_signals(ending_cases)),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           return info.param.name;
                         });

// The program at its first pause over two files that differ everywhere.
class TerminalModes : public ::testing::Test {
 protected:
  void start(const LaunchOptions& options) {
    session_.start(DUOSCAN_BINARY, options);
    ASSERT_TRUE(session_.wait_for_text(pause_prompt)) << session_.screen_dump();
  }
  LaunchOptions options() {
    directory_.make_file("a.bin", std::string(100, 'A'));
    directory_.make_file("b.bin", std::string(100, 'B'));
    return in_directory(directory_, {"a.bin", "b.bin", "/P:15"});
  }
  // ESC ends the run as usual.
  void end_with_esc() {
    ASSERT_TRUE(session_.running()) << "ended by signal " << session_.ending_signal().value_or(0);
    session_.type("\x1b");
    ASSERT_EQ(session_.wait_for_exit(), 0) << session_.screen_dump();
  }

  TempDir directory_;
  PtySession session_{25, 80};
};

// Signals ignored when the program starts (as nohup and some shells leave them) stay
// ignored: sent, they are thrown away and end nothing.
TEST_F(TerminalModes, SignalsIgnoredAtStartStayIgnored) {
  LaunchOptions ignoring = options();
  ignoring.ignored_signals = {SIGUSR1, SIGALRM, SIGXFSZ};
  start(ignoring);
  if (HasFatalFailure()) return;
  for (int number : ignoring.ignored_signals) {
    EXPECT_TRUE(session_.ignores_signal(number)) << "signal " << number;
    session_.send_signal(number);
  }
  end_with_esc();
}

// SIGXFSZ, which ends a process by default, ends nothing: a write past the file-size
// limit fails with EFBIG instead, and the run goes on.
TEST_F(TerminalModes, FileSizeSignalEndsNothing) {
  start(options());
  if (HasFatalFailure()) return;
  EXPECT_TRUE(session_.ignores_signal(SIGXFSZ));
  session_.send_signal(SIGXFSZ);
  end_with_esc();
  EXPECT_EQ(describe_mode_difference(session_.modes_at_start(), session_.terminal_modes()), "");
  EXPECT_TRUE(session_.scrolls_whole_screen()) << "a scrolling region was left behind";
}

// While the program runs its keyboard is raw: no echo, no line editing, no signal keys.
TEST_F(TerminalModes, KeyboardIsRawWhileRunning) {
  start(options());
  if (HasFatalFailure()) return;
  termios modes = session_.terminal_modes();
  EXPECT_EQ(modes.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(modes.c_iflag & (IXON | ICRNL), 0u);
  end_with_esc();
}

// ---------------------------------------------------------------------------------------
// The bell.

struct BellCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;
  int bells;
};

std::ostream& operator<<(std::ostream& out, const BellCase& c) {
  return out << c.name;
}

const std::vector<BellCase> bell_cases = {
    {"SameNames",
     {"a.bin", "a.bin"},
     "ERROR!  YOU MUST SPECIFY TWO >>>DIFFERENT<<< FILES TO COMPARE...",
     1},
    {"File1CannotBeOpened",
     {"missing.bin", "a.bin"},
     "ERROR!  CAN'T OPEN FILE1 'missing.bin' - TRY AGAIN...",
     1},
    {"File2CannotBeOpened",
     {"a.bin", "missing.bin"},
     "ERROR!  CAN'T OPEN FILE2 'missing.bin' - TRY AGAIN...",
     0},
};

class BellBeforeMessage : public ::testing::TestWithParam<BellCase> {};

TEST_P(BellBeforeMessage, RingsOnceBeforeTheMessageIsShown) {
  const BellCase& c = GetParam();
  TempDir directory;
  directory.make_file("a.bin", "A");
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, c.args));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  ASSERT_TRUE(session.screen_contains(c.message)) << session.screen_dump();
  ASSERT_EQ(static_cast<int>(session.bells().size()), c.bells) << session.screen_dump();
  for (const BellEvent& bell : session.bells()) {
    for (const std::string& row : bell.rows) {
      EXPECT_EQ(row.find("ERROR!"), std::string::npos) << "the message came before the bell";
    }
  }
  // The bell moves nothing: the message starts at column 1 of its row.
  bool at_line_start = false;
  for (const std::string& row : session.screen_rows())
    at_line_start |= row == c.message;
  EXPECT_TRUE(at_line_start) << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(TerminalBell, BellBeforeMessage, ::testing::ValuesIn(bell_cases),
                         [](const ::testing::TestParamInfo<BellCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace terminal_test
