// Standard output handed over with O_NONBLOCK set, as some parents leave it: a write that
// finds it full waits until it drains, however often a signal cuts the wait short, so no
// line is lost; and a signal that ends the run while the terminal is full still gives the
// terminal back once it drains. Each race is made certain: the test stops reading until
// the program waits to write, and only then sends the signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pty_session.h"
#include "support/run_binary.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

// Files of 'A' and 'B' that differ at every offset.
void write_differing_everywhere(const TempDir& directory, std::size_t length) {
  directory.make_file("a.bin", std::string(length, 'A'));
  directory.make_file("b.bin", std::string(length, 'B'));
}

// Reads at most limit bytes that are waiting, or everything up to the end when limit is 0.
void read_from(int fd, std::string& into, std::size_t limit) {
  char buffer[1 << 16];
  for (std::size_t taken = 0; limit == 0 || taken < limit;) {
    struct pollfd waiter = {fd, POLLIN, 0};
    if (::poll(&waiter, 1, limit == 0 ? static_cast<int>(default_timeout.count()) : 0) <= 0) return;
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    into.append(buffer, static_cast<std::size_t>(got));
    taken += static_cast<std::size_t>(got);
  }
}

// Whether the pipe written at fd has no room left: then a writer's poll for room cannot
// end before the pipe is read.
bool full(int fd) {
  struct pollfd waiter = {fd, POLLOUT, 0};
  return ::poll(&waiter, 1, 0) == 0;
}

// The offsets of the difference lines in what a terminal was sent, in order: the screen's
// own sequences (the scrolling region, the cursor query) may fall anywhere between two
// writes, so they are taken out first, and so is the status line, drawn on the last row
// between a save of the cursor and its restore (ESC 7 ... ESC 8); so are the NUL bytes
// that fill_output_room wrote to the terminal, which a terminal ignores.
std::vector<long> offsets_shown(const std::string& stream) {
  std::string text;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(stream[i]);
    if (c == 0x18 || c == 0) continue;  // CAN, NUL
    if (c != 0x1b) {
      text += static_cast<char>(c);
      continue;
    }
    if (i + 1 < stream.size() && stream[i + 1] == '7') {
      std::size_t restore = stream.find("\0338", i + 2);  // ESC 8
      i = restore == std::string::npos ? stream.size() : restore + 1;
    } else if (i + 1 < stream.size() && stream[i + 1] == '[') {
      i += 2;
      while (i < stream.size() && (stream[i] < 0x40 || stream[i] > 0x7e))
        ++i;
    } else {
      ++i;
    }
  }
  std::vector<long> offsets;
  const std::string mark = "OFFSET::";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    // At the start of a line: the header's range lines hold the mark further in.
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r')
      offsets.push_back(std::stol(text.substr(at + mark.size(), 12)));
  }
  return offsets;
}

// Keys from the terminal, the report into a pipe that the test reads only when the
// program waits in poll for room, and a SIGCONT (handled, so it cuts the wait short)
// each time: the report is byte for byte the one a plain run writes.
TEST(NonblockingOutput, PipeReadSlowlyWhileSignalsArriveGetsTheWholeReport) {
  const std::size_t length = 60000;  // about 4.6 MB of report, four times the pipe
  TempDir directory;
  write_differing_everywhere(directory, length);
  e2e::RunRequest plain;
  plain.arguments = {"a.bin", "b.bin"};
  plain.working_directory = directory.path();
  e2e::RunResult expected = e2e::run_duoscan(plain);
  ASSERT_EQ(expected.exit_status, 0);

  std::string fifo = directory.make_fifo("report");
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The test's own end for writing, which only asks whether the pipe has room.
  int room_probe = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(room_probe, 0);
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.standard_output = fifo;
  options.nonblocking_output = true;
  session.start(DUOSCAN_BINARY, options);
  std::string report;
  for (int stall = 0; stall < 3; ++stall) {
    ASSERT_TRUE(session.wait_unread([&] {
      return session.waits_without_limit() && full(room_probe);
    })) << "stall "
        << stall << ": the program never waited for the pipe";
    session.send_signal(SIGCONT);
    // Read only once the signal has cut the wait short: room in the pipe would end it first.
    ASSERT_TRUE(session.wait_unread([&] { return !session.signal_pending(SIGCONT); }));
    read_from(reader, report, 512 << 10);
  }
  ::close(room_probe);
  read_from(reader, report, 0);
  ::close(reader);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  EXPECT_EQ(session.screen_dump().find("incomplete"), std::string::npos) << session.screen_dump();
  ASSERT_EQ(report.size(), expected.output.size());
  EXPECT_TRUE(report == expected.output) << "the report differs from a plain run's";
}

// The report on a terminal that is read only when the program waits to write, and
// resized each time: every difference line reaches the terminal, in order.
TEST(NonblockingOutput, TerminalDrainedSlowlyWhileResizedShowsEveryLine) {
  const long length = 20000;
  TempDir directory;
  write_differing_everywhere(directory, static_cast<std::size_t>(length));
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.nonblocking_output = true;
  session.record_output();
  session.start(DUOSCAN_BINARY, options);
  for (int stall = 0; stall < 4; ++stall) {
    ASSERT_TRUE(session.wait_unread([&] { return session.output_stalled(); }))
        << "stall " << stall << ": the program never waited for the terminal";
    session.fill_output_room();
    session.resize_unread(stall % 2 == 0 ? 30 : 25, 80);
    ASSERT_TRUE(session.wait_unread([&] { return !session.signal_pending(SIGWINCH); }));
    std::size_t before = session.recorded_output().size();
    ASSERT_TRUE(session.wait_until([&] {
      return session.recorded_output().size() >= before + (64 << 10) || !session.running();
    }));
  }
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<long> offsets = offsets_shown(session.recorded_output());
  std::vector<long> every_offset;
  for (long offset = 0; offset < length; ++offset)
    every_offset.push_back(offset);
  ASSERT_EQ(offsets.size(), every_offset.size()) << "difference lines lost on the way";
  EXPECT_TRUE(offsets == every_offset) << "difference lines out of order";
}

// SIGTERM while the terminal is full and not read: the handler waits for room (briefly)
// rather than dropping the reset of the scrolling region, which reaches the terminal
// once it is read again.
TEST(NonblockingOutput, RestoreReachesAFullTerminalOnceItIsReadAgain) {
  TempDir directory;
  write_differing_everywhere(directory, 8 << 20);
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.nonblocking_output = true;
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_until([&] { return shows_difference_line(session); }))
      << session.screen_dump();
  ASSERT_TRUE(session.wait_unread([&] { return session.output_stalled(); }))
      << "the program never waited for the terminal";
  session.fill_output_room();
  session.record_output();
  session.send_signal(SIGTERM);
  // The terminal stays unread until the handler has either given up or waits for room.
  ASSERT_TRUE(
      session.wait_unread([&] { return !session.running() || session.waits_with_limit(); }));
  ASSERT_TRUE(session.wait_for_exit().has_value());
  EXPECT_EQ(session.ending_signal(), SIGTERM);

  EXPECT_NE(session.recorded_output().find("\x1b[r"), std::string::npos)
      << "the scrolling region was never reset";
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

}  // namespace
}  // namespace terminal_test
