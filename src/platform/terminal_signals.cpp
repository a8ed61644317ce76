#include "platform/terminal_signals.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"
#include "platform/status_line_printer.h"

namespace platform {

namespace {

// Everything the signal handlers need, prepared in advance so that they only call
// tcsetattr and write. The main code changes it only with the signals held.
struct SavedTerminal {
  volatile sig_atomic_t active = 0;  // between take_terminal and release_terminal
  volatile sig_atomic_t taken = 0;   // the region and raw input are in force right now
  volatile sig_atomic_t raw_on = 0;  // the input terminal is in raw mode right now
  volatile sig_atomic_t line_open = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t region_due = 0;  // taken back: the main code sets the region again
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resizes = 0;  // counts every change of size, wrapping around
  int input_fd = -1;  // the input terminal, raw while the process is in the foreground
  termios original{};
  termios raw{};
  int output_fd = -1;
  std::size_t region_length = 0;  // 0: no region is set
  char region_bytes[64] = {};     // sets the scrolling region again
};

SavedTerminal saved;

// Every signal whose default action ends the process; the real-time ones as well. SIGPIPE
// and SIGXFSZ are not among them: the program ignores both from the start
// (ignore_output_signals), so that a write to a reader gone or past the file-size limit
// fails with EPIPE or EFBIG like any other failed write.
constexpr int ending_signals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGSEGV, SIGBUS,   SIGFPE,
                                  SIGILL,    SIGTRAP, SIGSYS,  SIGIO,   SIGPWR,  SIGSTKFLT};

// The handled signals: those that end the process, SIGTSTP and SIGCONT.
template <typename Action>
void for_each_handled_signal(Action action) {
  for (int signal_number : ending_signals)
    action(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    action(signal_number);
  action(SIGTSTP);
  action(SIGCONT);
}

// By signal number; only those of handled signals are used.
struct sigaction previous_actions[NSIG];
struct sigaction previous_resize_action;
bool watching_resize = false;

// CAN first: it cancels an escape sequence that a signal may have cut in half. Then the
// scrolling region is reset with the cursor saved around it (resetting homes the cursor).
constexpr char restore_bytes[] =
    "\x18\x1b"
    "7\x1b[r\x1b"
    "8";

// How long the signal path waits, at most, for a full terminal to take its bytes: a
// terminal left non-blocking by the caller may be slow to drain, but a process that is
// ending or stopping must not hang on one that never does.
constexpr std::int64_t give_back_wait_ms = 1000;

// Where write_all would wait as long as a non-blocking descriptor takes to drain, the
// signal path waits only until deadline_ms. Its callers put errno back, so the code they
// interrupted sees its own.
void write_raw(int fd, const char* data, std::size_t size, std::int64_t deadline_ms) {
  bool full = false;
  write_until(::write, fd, data, size, deadline_ms, &full);
}

// Erases the status line, ends an open line, resets the scrolling region and puts the
// termios back as found. Async-signal-safe; errno is left as it was.
void give_back() {
  int saved_errno = errno;
  BackgroundStopsHeld unstoppable;
  std::int64_t deadline = steady_milliseconds() + give_back_wait_ms;
  if (saved.taken) status_line_printer().erase_before_leaving(deadline);
  if (saved.output_fd >= 0) {
    if (saved.taken && saved.region_length > 0)
      write_raw(saved.output_fd, restore_bytes, sizeof restore_bytes - 1, deadline);
    if (saved.line_open) {
      write_raw(saved.output_fd, "\r\n", 2, deadline);
      saved.line_open = 0;
    }
  }
  if (saved.raw_on) ::tcsetattr(saved.input_fd, TCSANOW, &saved.original);
  saved.raw_on = 0;
  saved.taken = 0;
  errno = saved_errno;
}

// After a stop: raw input again, when in the foreground. The scrolling region is not set
// here but noted as due: the handler may have cut a write of the main code inside a
// character, and the main code sets it between two writes. Async-signal-safe; errno is
// left as it was.
void take_back() {
  int saved_errno = errno;
  BackgroundStopsHeld unstoppable;
  int probe = saved.input_fd >= 0 ? saved.input_fd : saved.output_fd;
  if (probe >= 0 && !in_foreground(probe)) {
    errno = saved_errno;
    return;  // put in the background: wait for the SIGCONT of the next fg
  }
  if (saved.input_fd >= 0 && ::tcsetattr(saved.input_fd, TCSANOW, &saved.raw) == 0)
    saved.raw_on = 1;
  if (saved.output_fd >= 0 && saved.region_length > 0) saved.region_due = 1;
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
  (void)::raise(signal_number);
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
  if (saved.active && !saved.taken) take_back();
}

void on_continue_signal(int) {
  if (saved.active) take_back();
}

void on_resize_signal(int) {
  saved.resized = 1;
  saved.resizes = saved.resizes == INT32_MAX ? 0 : saved.resizes + 1;
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for_each_handled_signal([&action](int other) {
    if (other != SIGCONT) sigaddset(&action.sa_mask, other);
  });
  ::sigaction(signal_number, &action, nullptr);
}

// Handlers for every signal that ends the process by default, for SIGTSTP and SIGCONT, and
// for SIGWINCH when watch_resize. A signal the caller chose to ignore stays ignored.
void install_signal_handlers(bool watch_resize) {
  for_each_handled_signal([](int signal_number) {
    ::sigaction(signal_number, nullptr, &previous_actions[signal_number]);
    if (previous_actions[signal_number].sa_handler == SIG_IGN) return;
    if (signal_number == SIGTSTP) {
      install(signal_number, on_stop_signal);
    } else if (signal_number == SIGCONT) {
      install(signal_number, on_continue_signal);
    } else {
      install(signal_number, on_ending_signal);
    }
  });
  watching_resize = watch_resize;
  if (watch_resize) {
    struct sigaction action {};
    action.sa_handler = on_resize_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, &previous_resize_action);
  }
}

// Puts back the actions found by install_signal_handlers.
void remove_signal_handlers() {
  for_each_handled_signal([](int signal_number) {
    if (previous_actions[signal_number].sa_handler != SIG_IGN)
      ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
  });
  if (watching_resize) ::sigaction(SIGWINCH, &previous_resize_action, nullptr);
  watching_resize = false;
}

}  // namespace

bool take_terminal(int input_fd, int output_fd) {
  SignalsHeld held;
  if (saved.active) return false;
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
  install_signal_handlers(output_fd >= 0);
  saved.taken = 1;
  saved.active = 1;
  return true;
}

void release_terminal() {
  SignalsHeld held;
  if (!saved.active) return;
  give_back();
  saved.active = 0;
  remove_signal_handlers();
  saved.input_fd = -1;
  saved.output_fd = -1;
  saved.raw_on = 0;
  saved.region_length = 0;
  status_line_printer().forget();
}

int terminal_input_fd() {
  return saved.input_fd;
}

int terminal_output_fd() {
  return saved.output_fd;
}

bool terminal_input_raw() {
  return saved.raw_on != 0;
}

bool terminal_in_force() {
  return saved.taken != 0;
}

void set_region_bytes(const char* bytes, std::size_t length) {
  if (length > sizeof saved.region_bytes) return;
  SignalsHeld held;
  std::memcpy(saved.region_bytes, bytes, length);
  saved.region_length = length;
}

void set_line_open(bool open) {
  saved.line_open = open ? 1 : 0;
}

std::size_t write_until(ssize_t (*write_once)(int, const void*, std::size_t), int fd,
                        const char* data, std::size_t size, std::int64_t deadline_ms, bool* full) {
  *full = false;
  std::size_t done = 0;
  while (done < size) {
    ssize_t put = write_once(fd, data + done, size - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put == 0 || errno != EAGAIN) return done;
    std::int64_t left = deadline_ms - steady_milliseconds();
    if (left <= 0) {
      *full = true;
      return done;
    }
    struct pollfd waiter = {fd, POLLOUT, 0};
    if (::poll(&waiter, 1, static_cast<int>(left)) < 0 && errno != EINTR) return done;
  }
  return done;
}

std::size_t consume_region_due(char* bytes, std::size_t room) {
  SignalsHeld held;
  if (!saved.region_due) return 0;
  saved.region_due = 0;
  if (!saved.taken || saved.region_length > room) return 0;
  std::memcpy(bytes, saved.region_bytes, saved.region_length);
  return saved.region_length;
}

bool consume_resumed() {
  if (!saved.resumed) return false;
  saved.resumed = 0;
  return true;
}

int resize_count() {
  return saved.resizes;
}

bool consume_resized() {
  if (!saved.resized) return false;
  saved.resized = 0;
  return true;
}

bool in_foreground(int fd) {
  int saved_errno = errno;
  pid_t group = ::tcgetpgrp(fd);
  // A terminal that is not the controlling one (after setsid, or opened by name) has no
  // jobs of this process: nothing keeps the process from using it.
  bool usable = group < 0 ? errno == ENOTTY : group == ::getpgrp();
  errno = saved_errno;
  return usable;
}

BackgroundStopsHeld::BackgroundStopsHeld() {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &before_);
}

BackgroundStopsHeld::~BackgroundStopsHeld() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigemptyset(&all);
  for_each_handled_signal([&all](int signal_number) { sigaddset(&all, signal_number); });
  ::sigprocmask(SIG_BLOCK, &all, &before_);
}

SignalsHeld::~SignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace platform
