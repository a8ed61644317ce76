#include "platform/terminal.h"

#include "platform/clock.h"

#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Everything the signal handlers need, prepared in advance so that they only call
// tcsetattr and write.
struct SavedTerminal {
  volatile sig_atomic_t active = 0;  // between begin() and restore()
  volatile sig_atomic_t taken = 0;   // the region and raw input are in force right now
  volatile sig_atomic_t raw_on = 0;  // the input terminal is in raw mode right now
  volatile sig_atomic_t line_open = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t resized = 0;
  int input_fd = -1;  // the input terminal, raw while the process is in the foreground
  termios original{};
  termios raw{};
  int output_fd = -1;
  std::size_t take_length = 0;  // 0: no region is set
  char take_bytes[64] = {};
};

SavedTerminal saved;

constexpr int handled_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT};
struct sigaction previous_actions[sizeof handled_signals / sizeof handled_signals[0]];

// CAN first: it cancels an escape sequence that a signal may have cut in half. Then the
// scrolling region is reset with the cursor saved around it (resetting homes the cursor).
constexpr char restore_bytes[] =
    "\x18\x1b"
    "7\x1b[r\x1b"
    "8";

void write_raw(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (put == 0) return;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

bool in_foreground(int fd) {
  pid_t group = ::tcgetpgrp(fd);
  return group >= 0 && group == ::getpgrp();
}

// Async-signal-safe.
void give_back() {
  int saved_errno = errno;
  if (saved.output_fd >= 0) {
    if (saved.taken && saved.take_length > 0)
      write_raw(saved.output_fd, restore_bytes, sizeof restore_bytes - 1);
    if (saved.line_open) {
      write_raw(saved.output_fd, "\r\n", 2);
      saved.line_open = 0;
    }
  }
  if (saved.raw_on) ::tcsetattr(saved.input_fd, TCSANOW, &saved.original);
  saved.raw_on = 0;
  saved.taken = 0;
  errno = saved_errno;
}

// Async-signal-safe.
void take_again() {
  int saved_errno = errno;
  int probe = saved.input_fd >= 0 ? saved.input_fd : saved.output_fd;
  if (probe >= 0 && !in_foreground(probe)) {
    errno = saved_errno;
    return;  // put in the background: wait for the SIGCONT of the next fg
  }
  if (saved.input_fd >= 0 && ::tcsetattr(saved.input_fd, TCSANOW, &saved.raw) == 0)
    saved.raw_on = 1;
  if (saved.output_fd >= 0 && saved.take_length > 0)
    write_raw(saved.output_fd, saved.take_bytes, saved.take_length);
  saved.taken = 1;
  saved.resumed = 1;
  errno = saved_errno;
}

void set_default_and_raise(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
}

void install(int signal_number, void (*handler)(int));

void on_ending_signal(int signal_number) {
  give_back();
  set_default_and_raise(signal_number);
}

void on_stop_signal(int signal_number) {
  if (saved.active) give_back();
  set_default_and_raise(signal_number);  // stops here until SIGCONT
  install(signal_number, on_stop_signal);
  // A process group without a parent shell is not stopped at all: carry on as before.
  if (saved.active && !saved.taken) take_again();
}

void on_continue_signal(int) {
  if (saved.active) take_again();
}

void on_resize_signal(int) {
  saved.resized = 1;
}

struct sigaction previous_resize_action;

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int other : handled_signals) {
    if (other != SIGCONT) sigaddset(&action.sa_mask, other);
  }
  ::sigaction(signal_number, &action, nullptr);
}

// Keeps the handlers away while the main code changes what they read.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigemptyset(&all);
    for (int signal_number : handled_signals)
      sigaddset(&all, signal_number);
    ::sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

// Finds "ESC [ row ; column R" in bytes; on success cuts it out of them.
std::optional<CursorPosition> cut_cursor_report(std::string& bytes) {
  for (std::size_t start = bytes.find('\x1b'); start != std::string::npos;
       start = bytes.find('\x1b', start + 1)) {
    std::size_t i = start + 1;
    if (i >= bytes.size() || bytes[i] != '[') continue;
    ++i;
    std::int64_t numbers[2] = {0, 0};
    bool ok = true;
    for (int n = 0; n < 2 && ok; ++n) {
      std::size_t digits = 0;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && digits < 6) {
        numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
        ++i;
        ++digits;
      }
      char expected = n == 0 ? ';' : 'R';
      ok = digits > 0 && i < bytes.size() && bytes[i] == expected;
      ++i;
    }
    if (!ok) continue;
    bytes.erase(start, i - start);
    return CursorPosition{numbers[0], numbers[1]};
  }
  return std::nullopt;
}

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

bool locale_uses_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string before = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0);
    std::setlocale(LC_CTYPE, before.c_str());
  } else {
    // The named locale is not installed: go by its name.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      if (!value || !*value) continue;
      utf8 = ::strcasestr(value, "utf-8") || ::strcasestr(value, "utf8");
      break;
    }
  }
  return utf8;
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
  for (std::size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
    ::sigaction(handled_signals[i], nullptr, &previous_actions[i]);
    // A signal the caller chose to ignore stays ignored.
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    int signal_number = handled_signals[i];
    if (signal_number == SIGTSTP) {
      install(signal_number, on_stop_signal);
    } else if (signal_number == SIGCONT) {
      install(signal_number, on_continue_signal);
    } else {
      install(signal_number, on_ending_signal);
    }
  }
  if (output_fd >= 0) {
    struct sigaction action {};
    action.sa_handler = on_resize_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, &previous_resize_action);
  }
  saved.taken = 1;
  saved.active = 1;
}

std::optional<CursorPosition> TerminalSession::query_cursor(std::int64_t timeout_ms) {
  // The answer comes back as input: without our own raw keyboard it would be mixed with
  // what the user types for the shell, so the question is not asked at all.
  if (!begun_ || saved.output_fd < 0 || !saved.taken || !saved.raw_on) return std::nullopt;
  return ask_cursor(saved.input_fd, saved.output_fd, timeout_ms, type_ahead_);
}

void TerminalSession::take_rows(std::int64_t rows) {
  if (!begun_ || saved.output_fd < 0 || rows < 1) return;
  char bytes[sizeof saved.take_bytes];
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
    std::memcpy(saved.take_bytes, bytes, static_cast<std::size_t>(length));
    saved.take_length = static_cast<std::size_t>(length);
  }
  // In the background the region waits for SIGCONT: the shell owns the screen now.
  if (saved.taken && in_foreground(saved.output_fd))
    write_raw(saved.output_fd, bytes, static_cast<std::size_t>(length));
}

void TerminalSession::set_line_open(bool open) {
  saved.line_open = open ? 1 : 0;
}

bool TerminalSession::take_resized() {
  if (!saved.resized) return false;
  saved.resized = 0;
  return true;
}

bool TerminalSession::take_resumed() {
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
    for (std::size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
      if (previous_actions[i].sa_handler != SIG_IGN)
        ::sigaction(handled_signals[i], &previous_actions[i], nullptr);
    }
    if (saved.output_fd >= 0) ::sigaction(SIGWINCH, &previous_resize_action, nullptr);
    saved.input_fd = -1;
    saved.output_fd = -1;
    saved.raw_on = 0;
    saved.take_length = 0;
  }
  type_ahead_.clear();
}

std::size_t TerminalSession::read_now(unsigned char* buffer, std::size_t size) {
  if (!type_ahead_.empty()) {
    std::size_t count = std::min(size, type_ahead_.size());
    std::memcpy(buffer, type_ahead_.data(), count);
    type_ahead_.erase(0, count);
    return count;
  }
  // Input that is not raw (a job in the background) would block or stop the process.
  if (!saved.raw_on || hung_up_) return 0;
  // A hung-up terminal reads as empty, like one where nothing was typed: poll tells.
  struct pollfd waiter = {saved.input_fd, POLLIN, 0};
  if (::poll(&waiter, 1, 0) <= 0) return 0;
  if (waiter.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    hung_up_ = true;
    return 0;
  }
  ssize_t count = ::read(saved.input_fd, buffer, size);
  if (count < 0 && errno == EIO) hung_up_ = true;
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

InputState TerminalSession::wait(std::int64_t timeout_ms) {
  if (!type_ahead_.empty()) return InputState::ready;
  if (saved.input_fd < 0 || hung_up_) return InputState::ended;
  if (!saved.raw_on) {
    // A job in the background that needs the keyboard stops until it is brought to the
    // foreground, where SIGCONT makes the keyboard raw again.
    ::raise(SIGTTIN);
    if (!saved.raw_on) {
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
    struct pollfd waiter = {saved.input_fd, POLLIN, 0};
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

void TerminalSession::discard() {
  type_ahead_.clear();
  if (saved.input_fd >= 0) ::tcflush(saved.input_fd, TCIFLUSH);
}

}  // namespace platform
