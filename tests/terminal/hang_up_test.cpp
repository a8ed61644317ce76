// The terminal goes away under the program (its window is closed) while it waits at a
// page pause or scans: the program ends at once, by the hang-up signal or, when it was
// started with that signal ignored, by the end of its input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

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

// A scan the hang-up catches in the middle: its report goes into a FIFO that is not read
// until the terminal has gone, so the scan cannot have reached its end by then. With the
// hang-up signal ignored, the polls of the scan must notice that no key can ever come
// again, and the report stops there.
TEST(TerminalHangUp, DuringAScanWithSighupIgnoredEndsTheRun) {
  TempDir directory;
  constexpr std::size_t length = 8 << 20;
  directory.make_file("a.bin", std::string(length, 'A'));
  directory.make_file("b.bin", std::string(length, 'B'));
  std::string fifo = directory.make_fifo("report");
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.ignored_signals = {SIGHUP};
  options.standard_output = fifo;
  session.start(DUOSCAN_BINARY, options);
  // The report fills the FIFO (64 KiB at the least) and the scan waits to write more.
  ASSERT_TRUE(session.wait_until([&] { return session.blocked_in_write(); }))
      << session.screen_dump();
  int waiting = 0;
  ASSERT_EQ(::ioctl(reader, FIONREAD, &waiting), 0);
  ASSERT_GE(waiting, 65536);

  session.hang_up();
  ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
  std::string tail;
  std::size_t total = 0;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      ASSERT_EQ(errno, EINTR);
      continue;
    }
    total += static_cast<std::size_t>(got);
    tail = (tail + std::string(buffer, static_cast<std::size_t>(got)))
               .substr(tail.size() + static_cast<std::size_t>(got) > 200
                           ? tail.size() + static_cast<std::size_t>(got) - 200
                           : 0);
  }
  ::close(reader);
  std::optional<int> status = session.wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "the scan went on after the hang-up";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(session.ending_signal().has_value());
  // The report ends with a whole difference line, far from the end of the files.
  EXPECT_LT(total, length * 79 / 2);
  ASSERT_GE(tail.size(), 2u);
  EXPECT_EQ(tail.substr(tail.size() - 2), "\r\n");
  EXPECT_NE(tail.find("OFFSET::"), std::string::npos) << tail;
}

}  // namespace
}  // namespace terminal_test
