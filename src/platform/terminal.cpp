#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/terminal_signals.h"

namespace platform {

namespace {

SavedTerminal& saved = saved_terminal;

bool wait_readable(int fd, std::int64_t timeout_ms) {
  std::int64_t deadline = steady_milliseconds() + timeout_ms;
  for (;;) {
    struct pollfd waiter = {fd, POLLIN, 0};
    int got = ::poll(&waiter, 1,
                     static_cast<int>(std::max<std::int64_t>(0, deadline - steady_milliseconds())));
    if (got > 0) return (waiter.revents & POLLIN) && !(waiter.revents & (POLLERR | POLLNVAL));
    if (got == 0 || errno != EINTR) return false;
  }
}

// Sends the query and reads until the report arrives or time runs out; every other byte
// read lands in others.
std::optional<CursorPosition> ask_cursor(int in_fd, int out_fd, std::int64_t timeout_ms,
                                         std::string& others) {
  write_raw(out_fd, "\x1b[6n", 4);
  std::string got;
  std::int64_t deadline = steady_milliseconds() + timeout_ms;
  std::optional<CursorPosition> position;
  for (;;) {
    position = cut_cursor_report(got);
    if (position) break;
    std::int64_t left = deadline - steady_milliseconds();
    if (left <= 0 || !wait_readable(in_fd, left)) break;
    char chunk[256];
    ssize_t count = ::read(in_fd, chunk, sizeof chunk);
    if (count > 0) got.append(chunk, static_cast<std::size_t>(count));
  }
  others += got;
  return position;
}

}  // namespace

std::optional<TerminalSize> terminal_size(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

TerminalSession::~TerminalSession() {
  restore();
}

void TerminalSession::begin(int input_fd, int output_fd) {
  if (begun_) return;
  begun_ = true;
  SignalsHeld held;
  saved.output_fd = output_fd;
  if (input_fd >= 0 && ::tcgetattr(input_fd, &saved.original) == 0) {
    saved.raw = saved.original;
    saved.raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    saved.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    saved.raw.c_cc[VMIN] = 0;
    saved.raw.c_cc[VTIME] = 0;
    saved.input_fd = input_fd;
    // Started in the background: the keyboard becomes raw when the job is brought to
    // the foreground (SIGCONT).
    if (in_foreground(input_fd) && ::tcsetattr(input_fd, TCSANOW, &saved.raw) == 0)
      saved.raw_on = 1;
  }
  struct stat input_device {};
  struct stat output_device {};
  keyboard_shows_output_ =
      input_fd >= 0 && output_fd >= 0 && ::fstat(input_fd, &input_device) == 0 &&
      ::fstat(output_fd, &output_device) == 0 && input_device.st_rdev == output_device.st_rdev;
  install_signal_handlers(output_fd >= 0);
  saved.taken = 1;
  saved.active = 1;
}

std::optional<CursorPosition> TerminalSession::query_cursor(std::int64_t timeout_ms) {
  // The answer comes back as input of the terminal asked: without our own raw keyboard
  // there it would be mixed with what the user types for the shell, or, with the
  // keyboard on another terminal, never reach us, so the question is not asked at all.
  if (!begun_ || saved.output_fd < 0 || !saved.taken || !saved.raw_on || !keyboard_shows_output_)
    return std::nullopt;
  return ask_cursor(saved.input_fd, saved.output_fd, timeout_ms, type_ahead_);
}

void TerminalSession::set_scrolling_region(std::int64_t rows) {
  if (!begun_ || saved.output_fd < 0 || rows < 1) return;
  char bytes[sizeof saved.region_bytes];
  // ESC D then ESC M: a no-op, except on the bottom row, where the screen scrolls up.
  int length = std::snprintf(bytes, sizeof bytes,
                             "\x1b"
                             "D\x1b"
                             "M\x1b"
                             "7\x1b[1;%lldr\x1b"
                             "8",
                             static_cast<long long>(rows));
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof bytes) return;
  {
    SignalsHeld held;
    std::memcpy(saved.region_bytes, bytes, static_cast<std::size_t>(length));
    saved.region_length = static_cast<std::size_t>(length);
  }
  // In the background the region waits for SIGCONT: the shell owns the screen now.
  if (saved.taken && in_foreground(saved.output_fd))
    write_raw(saved.output_fd, bytes, static_cast<std::size_t>(length));
}

void TerminalSession::set_line_open(bool open) {
  saved.line_open = open ? 1 : 0;
}

bool TerminalSession::consume_resized() {
  if (!saved.resized) return false;
  saved.resized = 0;
  return true;
}

bool TerminalSession::consume_resumed() {
  if (!saved.resumed) return false;
  saved.resumed = 0;
  return true;
}

void TerminalSession::restore() {
  if (!begun_) return;
  begun_ = false;
  {
    SignalsHeld held;
    give_back();
    saved.active = 0;
    remove_signal_handlers();
    saved.input_fd = -1;
    saved.output_fd = -1;
    saved.raw_on = 0;
    saved.region_length = 0;
  }
  type_ahead_.clear();
}

}  // namespace platform
