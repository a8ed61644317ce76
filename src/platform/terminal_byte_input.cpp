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

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether bytes, which start with ESC, may still grow into a cursor report
// "ESC [ row ; column R" (not yet complete).
bool may_become_cursor_report(std::string_view bytes) {
  std::size_t i = 1;
  if (i == bytes.size()) return true;
  if (bytes[i++] != '[') return false;
  for (int number = 0; number < 2; ++number) {
    std::size_t digits = 0;
    while (i < bytes.size() && is_digit(bytes[i]) && digits < 6) {
      ++i;
      ++digits;
    }
    if (i == bytes.size()) return true;
    if (digits == 0 || number == 1 || bytes[i++] != ';') return false;
  }
  return false;
}

}  // namespace

void TerminalByteInput::make_room() {
  pending_.reserve(pending_room);
}

void TerminalByteInput::fill() {
  int fd = terminal_input_fd();
  // Input that is not raw (a job in the background) would block or stop the process.
  if (fd < 0 || !terminal_input_raw() || hung_up_) return;
  for (;;) {
    std::size_t room = std::min<std::size_t>(pending_.capacity() - pending_.size(), 256);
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
    pending_.append(chunk, static_cast<std::size_t>(count));
    last_arrival_ms_ = steady_milliseconds();
    if (static_cast<std::size_t>(count) < room) return;
  }
}

void TerminalByteInput::cut_answers() {
  while (answers_due_ > 0) {
    std::optional<CursorPosition> answer = cut_cursor_report(pending_);
    if (!answer) return;
    --answers_due_;
    last_answer_ = answer;
    typed_before_query_ = std::min(typed_before_query_, pending_.size());
  }
}

bool TerminalByteInput::answer_looked_for(std::int64_t now_ms) {
  if (answers_due_ > 0 && now_ms >= answer_window_end_ms_) answers_due_ = 0;
  return answers_due_ > 0;
}

std::int64_t TerminalByteInput::hold_end_ms() const {
  return std::min(last_arrival_ms_ + answer_gap_ms, answer_window_end_ms_);
}

std::size_t TerminalByteInput::givable(std::int64_t now_ms) {
  if (!answer_looked_for(now_ms) || now_ms >= hold_end_ms()) return pending_.size();
  std::size_t start = pending_.rfind('\x1b');
  if (start == std::string::npos || start < typed_before_query_ ||
      !may_become_cursor_report(std::string_view(pending_).substr(start)))
    return pending_.size();
  return start;
}

std::size_t TerminalByteInput::read_now(unsigned char* buffer, std::size_t size) {
  fill();
  cut_answers();
  std::size_t count = std::min(size, givable(steady_milliseconds()));
  std::memcpy(buffer, pending_.data(), count);
  pending_.erase(0, count);
  typed_before_query_ -= std::min(typed_before_query_, count);
  return count;
}

InputState TerminalByteInput::wait(std::int64_t timeout_ms) {
  std::int64_t now = steady_milliseconds();
  if (givable(now) > 0) return InputState::ready;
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
  bool holding = !pending_.empty();
  std::int64_t deadline = now + timeout_ms;
  for (;;) {
    now = steady_milliseconds();
    std::int64_t left = timeout_ms < 0 ? -1 : std::max<std::int64_t>(0, deadline - now);
    if (holding) {
      std::int64_t hold_left = std::max<std::int64_t>(0, hold_end_ms() - now);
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
      if (holding && steady_milliseconds() >= hold_end_ms()) return InputState::ready;
      return InputState::timed_out;
    }
    if (errno != EINTR) return InputState::ended;
    // A signal (SIGCONT, say): let the caller look around before waiting on.
    if (timeout_ms < 0) return InputState::timed_out;
  }
}

void TerminalByteInput::discard() {
  pending_.clear();
  typed_before_query_ = 0;
  BackgroundStopsHeld unstoppable;
  if (terminal_input_fd() >= 0) ::tcflush(terminal_input_fd(), TCIFLUSH);
}

void TerminalByteInput::query_to_be_sent() {
  fill();
  cut_answers();
  typed_before_query_ = pending_.size();
}

void TerminalByteInput::query_sent() {
  ++answers_due_;
  answer_window_end_ms_ = steady_milliseconds() + answer_window_ms;
}

std::optional<CursorPosition> TerminalByteInput::read_cursor_report(std::int64_t timeout_ms) {
  std::int64_t deadline = steady_milliseconds() + timeout_ms;
  last_answer_.reset();
  for (;;) {
    fill();
    cut_answers();
    // Answers come in the order of the queries: the last one due answers this query.
    if (answers_due_ == 0) return last_answer_;
    std::int64_t left = deadline - steady_milliseconds();
    if (left <= 0 || hung_up_ || !wait_readable(terminal_input_fd(), left)) return std::nullopt;
  }
}

void TerminalByteInput::take_late_answers() {
  for (;;) {
    // Keys nobody will read any more make room for the answers.
    if (pending_.size() == pending_.capacity()) {
      pending_.clear();
      typed_before_query_ = 0;
    }
    fill();
    cut_answers();
    std::int64_t now = steady_milliseconds();
    if (!answer_looked_for(now) || hung_up_ || !terminal_input_raw()) return;
    if (!wait_readable(terminal_input_fd(), answer_window_end_ms_ - now)) return;
  }
}

void TerminalByteInput::clear() {
  pending_.clear();
  typed_before_query_ = 0;
  answers_due_ = 0;
  last_answer_.reset();
}

}  // namespace platform
