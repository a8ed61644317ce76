#include "platform/terminal_byte_input.h"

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

constexpr std::size_t pending_room = 4096;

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

void TerminalByteInput::make_room() {
  filter_.make_room(pending_room);
}

void TerminalByteInput::fill() {
  read_waiting();
  filter_.cut_answers();
}

void TerminalByteInput::read_waiting() {
  int fd = terminal_input_fd();
  // Input that is not raw (a job in the background) would block or stop the process.
  if (fd < 0 || !terminal_input_raw() || hung_up_) return;
  for (;;) {
    std::size_t room = std::min<std::size_t>(filter_.room_left(), 256);
    if (room == 0) return;
    // A hung-up terminal reads as empty, like one where nothing was typed: poll tells.
    struct pollfd waiter = {fd, POLLIN, 0};
    if (::poll(&waiter, 1, 0) <= 0) return;
    if (waiter.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hung_up_ = true;
      return;
    }
    char chunk[256];
    ssize_t count = ::read(fd, chunk, room);
    if (count < 0 && errno == EIO) hung_up_ = true;
    if (count <= 0) return;
    filter_.add(chunk, static_cast<std::size_t>(count), steady_milliseconds());
    if (static_cast<std::size_t>(count) < room) return;
  }
}

std::size_t TerminalByteInput::read_now(unsigned char* buffer, std::size_t size) {
  fill();
  return filter_.give(buffer, size, steady_milliseconds());
}

InputState TerminalByteInput::wait(std::int64_t timeout_ms) {
  std::int64_t now = steady_milliseconds();
  if (filter_.givable(now) > 0) return InputState::ready;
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
  // Bytes held as the start of an answer become keys when their wait is over.
  bool holding = filter_.holding();
  std::int64_t deadline = now + timeout_ms;
  for (;;) {
    now = steady_milliseconds();
    std::int64_t left = timeout_ms < 0 ? -1 : std::max<std::int64_t>(0, deadline - now);
    if (holding) {
      std::int64_t hold_left = std::max<std::int64_t>(0, filter_.hold_end_ms() - now);
      left = left < 0 ? hold_left : std::min(left, hold_left);
    }
    struct pollfd waiter = {terminal_input_fd(), POLLIN, 0};
    int got = ::poll(&waiter, 1, static_cast<int>(left));
    if (got > 0) {
      if (waiter.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        hung_up_ = true;
        return InputState::ended;
      }
      return InputState::ready;
    }
    if (got == 0) {
      if (holding && steady_milliseconds() >= filter_.hold_end_ms()) return InputState::ready;
      return InputState::timed_out;
    }
    if (errno != EINTR) return InputState::ended;
    // A signal (SIGCONT, say): let the caller look around before waiting on.
    if (timeout_ms < 0) return InputState::timed_out;
  }
}

void TerminalByteInput::discard() {
  filter_.drop_bytes();
  BackgroundStopsHeld unstoppable;
  if (terminal_input_fd() >= 0) ::tcflush(terminal_input_fd(), TCIFLUSH);
}

void TerminalByteInput::query_to_be_sent() {
  fill();
  filter_.query_to_be_sent();
}

void TerminalByteInput::query_sent() {
  filter_.query_sent(steady_milliseconds());
}

std::optional<CursorPosition> TerminalByteInput::read_cursor_report(std::int64_t timeout_ms) {
  std::int64_t deadline = steady_milliseconds() + timeout_ms;
  filter_.forget_answer();
  for (;;) {
    fill();
    // Answers come in the order of the queries: the last one due answers this query.
    if (filter_.answers_due() == 0) return filter_.last_answer();
    std::int64_t left = deadline - steady_milliseconds();
    if (left <= 0 || hung_up_ || !wait_readable(terminal_input_fd(), left)) return std::nullopt;
  }
}

void TerminalByteInput::take_late_answers() {
  for (;;) {
    // Keys nobody will read any more make room for the answers.
    if (filter_.room_left() == 0) filter_.drop_bytes();
    fill();
    std::int64_t now = steady_milliseconds();
    if (!filter_.answer_looked_for(now) || hung_up_ || !terminal_input_raw()) return;
    if (!wait_readable(terminal_input_fd(), filter_.window_end_ms() - now)) return;
  }
}

void TerminalByteInput::clear() {
  filter_.clear();
}

}  // namespace platform
