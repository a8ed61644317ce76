#include "platform/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/clock.h"
#include "platform/terminal_signals.h"

namespace platform {

namespace {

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

}  // namespace

std::size_t TerminalKeys::read_now(unsigned char* buffer, std::size_t size) {
  if (!type_ahead_.empty()) {
    std::size_t count = std::min(size, type_ahead_.size());
    std::memcpy(buffer, type_ahead_.data(), count);
    type_ahead_.erase(0, count);
    return count;
  }
  // Input that is not raw (a job in the background) would block or stop the process.
  if (!terminal_input_raw() || hung_up_) return 0;
  int fd = terminal_input_fd();
  // A hung-up terminal reads as empty, like one where nothing was typed: poll tells.
  struct pollfd waiter = {fd, POLLIN, 0};
  if (::poll(&waiter, 1, 0) <= 0) return 0;
  if (waiter.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    hung_up_ = true;
    return 0;
  }
  ssize_t count = ::read(fd, buffer, size);
  if (count < 0 && errno == EIO) hung_up_ = true;
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

InputState TerminalKeys::wait(std::int64_t timeout_ms) {
  if (!type_ahead_.empty()) return InputState::ready;
  if (terminal_input_fd() < 0 || hung_up_) return InputState::ended;
  if (!terminal_input_raw()) {
    // A job in the background that needs the keyboard stops until it is brought to the
    // foreground, where SIGCONT makes the keyboard raw again.
    (void)::raise(SIGTTIN);
    if (!terminal_input_raw()) {
      // Not stopped (no shell to bring it back): look again a little later.
      std::int64_t pause = timeout_ms < 0 ? 100 : std::min<std::int64_t>(timeout_ms, 100);
      ::poll(nullptr, 0, static_cast<int>(pause));
      return InputState::timed_out;
    }
  }
  std::int64_t deadline = steady_milliseconds() + timeout_ms;
  for (;;) {
    std::int64_t left =
        timeout_ms < 0 ? -1 : std::max<std::int64_t>(0, deadline - steady_milliseconds());
    struct pollfd waiter = {terminal_input_fd(), POLLIN, 0};
    int got = ::poll(&waiter, 1, static_cast<int>(left));
    if (got > 0) {
      if (waiter.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        hung_up_ = true;
        return InputState::ended;
      }
      return InputState::ready;
    }
    if (got == 0) return InputState::timed_out;
    if (errno != EINTR) return InputState::ended;
    // A signal (SIGCONT, say): let the caller look around before waiting on.
    if (timeout_ms < 0) return InputState::timed_out;
  }
}

void TerminalKeys::discard() {
  type_ahead_.clear();
  BackgroundStopsHeld unstoppable;
  if (terminal_input_fd() >= 0) ::tcflush(terminal_input_fd(), TCIFLUSH);
}

std::optional<CursorPosition> TerminalKeys::read_cursor_report(std::int64_t timeout_ms) {
  int fd = terminal_input_fd();
  std::string got;
  std::int64_t deadline = steady_milliseconds() + timeout_ms;
  std::optional<CursorPosition> position;
  for (;;) {
    position = cut_cursor_report(got);
    if (position) break;
    std::int64_t left = deadline - steady_milliseconds();
    if (left <= 0 || !wait_readable(fd, left)) break;
    char chunk[256];
    ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count > 0) got.append(chunk, static_cast<std::size_t>(count));
  }
  type_ahead_ += got;
  return position;
}

void TerminalKeys::clear() {
  type_ahead_.clear();
}

}  // namespace platform
