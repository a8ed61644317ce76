/*
 * Runs the printer through scripted steps on a pipe and compares all the bytes that arrived with
 * the expected text. The printer's own writes go through write_with_room, which plays a terminal
 * with limited room, while the report itself goes out by write_all and ignores that limit. The
 * steps and the fake share the global room, since WriteOnce is a plain function pointer and
 * carries no state.
 */
#include "platform/status_line_printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/terminal_session.h"

namespace platform {
namespace {

// A terminal that takes only so many bytes more before it is full (a non-blocking one that
// nobody reads): writes past that fail with EAGAIN until it drains.
std::int64_t room = -1;  // -1: no limit

ssize_t write_with_room(int fd, const void* data, std::size_t size) {
  if (room == 0) {
    errno = EAGAIN;
    return -1;
  }
  // With room at 10, the 40-byte line is cut to 10 bytes and room falls to 0, so the next call
  // fails with EAGAIN.
  std::size_t taken = room < 0 ? size : std::min(size, static_cast<std::size_t>(room));
  ssize_t written = ::write(fd, data, taken);
  if (written > 0 && room > 0) room -= written;
  return written;
}

// Longer than the 10 bytes of room_for_10, so that step leaves 30 bytes owed.
constexpr std::string_view line = "<the status line, 40 bytes long........>";
constexpr std::string_view erase = "<erase>";
constexpr std::string_view report = "report line\n";

// What the printer is asked to do step by step, the terminal's room changed between, and
// what the terminal has received at the end.
enum class Step {
  room_for_10,
  fill_up,
  drain,
  show_in_place,
  show_own_row,
  write_report,
  erase_line,
  leave
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct PrinterCase {
  const char* name;
  std::vector<Step> steps;
  std::string received;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const PrinterCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusLinePrinterTest : public ::testing::TestWithParam<PrinterCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(ends_), 0);
    // The handlers and the terminal's state in force, as during a run.
    session_.begin(-1, -1);
    // A global outlives each test, so the limit a case set must not reach the next one.
    room = -1;
  }
  void TearDown() override {
    session_.restore();
    for (int end : ends_)
      if (end >= 0) ::close(end);
    room = -1;
  }

  int ends_[2] = {-1, -1};
  TerminalSession session_;
};

TEST_P(StatusLinePrinterTest, LineWholeOrNotAtAllAndNothingWrittenOnIt) {
  StatusLinePrinter printer(write_with_room);
  // The same descriptor serves every step: a pipe is no character device, so on_line_terminal()
  // accepts it only by its equal number.
  int terminal = ends_[1];
  for (Step step : GetParam().steps) {
    switch (step) {
      case Step::room_for_10:
        room = 10;
        break;
      case Step::fill_up:
        room = 0;
        break;
      case Step::drain:
        room = -1;
        break;
      case Step::show_in_place:
        printer.show(terminal, line, erase, StatusPlace::in_place);
        break;
      case Step::show_own_row:
        printer.show(terminal, line, erase, StatusPlace::own_row);
        break;
      case Step::write_report:
        // Owed bytes need a drain step first. The real pipe polls as writable even when room is 0,
        // so pay_owed() would loop without end.
        EXPECT_EQ(printer.write(terminal, report.data(), report.size()), 0);
        break;
      case Step::erase_line:
        printer.erase();
        break;
      case Step::leave:
        printer.erase_before_leaving(steady_milliseconds() + 1000);
        break;
    }
  }
  ::close(ends_[1]);
  // With the write end closed, the read loop ends at end of file instead of blocking; -1 keeps
  // TearDown from closing it twice.
  ends_[1] = -1;
  std::string bytes;
  char chunk[256];
  for (ssize_t got; (got = ::read(ends_[0], chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(got));
  EXPECT_EQ(bytes, GetParam().received);
}

const std::string whole_line(line);
const std::string erased(erase);
const std::string report_line(report);

// In NextLineWaitsForTheRest the second show finds 30 bytes owed and room 0, so it draws nothing
// and the line arrives once. In ErasedLineIsNotErasedAgain the erase step zeroes the erase length,
// so neither the report nor the way out adds a second erase.
INSTANTIATE_TEST_SUITE_P(
    Terminals, StatusLinePrinterTest,
    ::testing::Values(
        PrinterCase{"RoomForAll",
                    {Step::show_in_place, Step::write_report},
                    whole_line + erased + report_line},
        PrinterCase{"OwnRowIsNotErasedForOutput",
                    {Step::show_own_row, Step::write_report, Step::erase_line},
                    whole_line + report_line + erased},
        PrinterCase{"FullTerminalGetsNoLine",
                    {Step::fill_up, Step::show_in_place, Step::drain, Step::write_report},
                    report_line},
        PrinterCase{"RestGoesOutBeforeTheOutput",
                    {Step::room_for_10, Step::show_in_place, Step::drain, Step::write_report},
                    whole_line + erased + report_line},
        PrinterCase{"RestGoesOutBeforeTheOutputOnItsOwnRow",
                    {Step::room_for_10, Step::show_own_row, Step::drain, Step::write_report},
                    whole_line + report_line},
        PrinterCase{"RestGoesOutBeforeTheErase",
                    {Step::room_for_10, Step::show_in_place, Step::drain, Step::erase_line},
                    whole_line + erased},
        PrinterCase{"RestGoesOutOnTheWayOut",
                    {Step::room_for_10, Step::show_own_row, Step::drain, Step::leave},
                    whole_line + erased},
        PrinterCase{"NextLineWaitsForTheRest",
                    {Step::room_for_10, Step::show_in_place, Step::show_in_place, Step::drain,
                     Step::write_report},
                    whole_line + erased + report_line},
        PrinterCase{"ErasedLineIsNotErasedAgain",
                    {Step::show_in_place, Step::erase_line, Step::write_report, Step::leave},
                    whole_line + erased + report_line}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
