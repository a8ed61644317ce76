/*
 * Keeps one status line and the other output of a terminal from running into each other. Bytes the
 * terminal has yet to take pass through one buffer, owed_: show() leaves the rest of a cut-short
 * line there, write() and erase() append the erase bytes, and pay_owed_now() writes from its
 * front, which keeps the order. These changes are made inside SignalsHeld because
 * erase_before_leaving() reads the same fields and may run in a signal handler.
 */
#include "platform/status_line_printer.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/output.h"
#include "platform/terminal_signals.h"

namespace platform {

namespace {

constinit StatusLinePrinter process_printer(::write);

bool takes_bytes_now(int fd) {
  struct pollfd waiter = {fd, POLLOUT, 0};
  return ::poll(&waiter, 1, 0) == 1 && (waiter.revents & POLLOUT) != 0;
}

}  // namespace

StatusLinePrinter& status_line_printer() {
  return process_printer;
}

void StatusLinePrinter::forget_owed() {
  owed_start_ = 0;
  owed_end_ = 0;
}

// Two descriptors, such as 1 and 2, can lead to one terminal, so device numbers are compared.
// S_ISCHR is needed because st_rdev names no device for a pipe or plain file.
bool StatusLinePrinter::on_line_terminal(int fd) const {
  if (fd == fd_) return true;
  struct stat one {};
  struct stat other {};
  return fd_ >= 0 && ::fstat(fd, &one) == 0 && ::fstat(fd_, &other) == 0 && S_ISCHR(one.st_mode) &&
         S_ISCHR(other.st_mode) && one.st_rdev == other.st_rdev;
}

void StatusLinePrinter::owe(const char* bytes, std::size_t length) {
  if (owed_start_ == owed_end_) forget_owed();
  auto end = static_cast<std::size_t>(owed_end_);
  // Bytes that do not fit are dropped whole. The rest of a line (under 512) and one erase (at most
  // 48) fit in the 560 bytes.
  if (length > sizeof owed_ - end) return;
  std::memcpy(owed_ + end, bytes, length);
  owed_end_ = static_cast<sig_atomic_t>(end + length);
}

bool StatusLinePrinter::pay_owed_now() {
  if (owed_start_ == owed_end_) return true;
  bool full = false;
  // In the background the shell has the screen: what is owed is dropped with the line.
  if (terminal_in_force() && in_foreground(fd_)) {
    auto start = static_cast<std::size_t>(owed_start_);
    start += write_until(write_once_, fd_, owed_ + start,
                         static_cast<std::size_t>(owed_end_) - start, steady_milliseconds(), &full);
    owed_start_ = static_cast<sig_atomic_t>(start);
  }
  // Written, or never to be (a failure other than a full terminal).
  if (!full) forget_owed();
  return !full;
}

void StatusLinePrinter::pay_owed() {
  for (;;) {
    int fd = -1;
    {
      SignalsHeld held;
      if (pay_owed_now()) return;
      fd = fd_;
    }
    // Waits with the signals let through; one cuts the wait short, and the loop looks again.
    struct pollfd waiter = {fd, POLLOUT, 0};
    ::poll(&waiter, 1, -1);
  }
}

int StatusLinePrinter::write(int fd, const void* data, std::size_t size) {
  // Most writes find no line, or one on a row of its own with nothing owed.
  bool owed = owed_start_ != owed_end_;
  if ((owed || (in_place_ && erase_length_ > 0)) && on_line_terminal(fd)) {
    pay_owed();
    if (in_place_) {
      {
        SignalsHeld held;
        owe(erase_, static_cast<std::size_t>(erase_length_));
        // Moved to owed_ and zeroed under one hold, so a signal finds the erase in one place and
        // it is written once.
        erase_length_ = 0;
      }
      pay_owed();
    }
  }
  return write_all(fd, data, size);
}

bool StatusLinePrinter::show(int fd, std::string_view bytes, std::string_view erase,
                             StatusPlace place) {
  if (bytes.size() > longest_line || erase.size() > longest_erase) return false;
  SignalsHeld held;
  if (!terminal_in_force() || !in_foreground(fd)) return false;
  if (!pay_owed_now() || !takes_bytes_now(fd)) return false;
  bool full = false;
  std::size_t written =
      write_until(write_once_, fd, bytes.data(), bytes.size(), steady_milliseconds(), &full);
  // Nothing went out, so the fields must go on describing the line shown before.
  if (written == 0) return false;
  fd_ = fd;
  in_place_ = place == StatusPlace::in_place ? 1 : 0;
  std::memcpy(erase_, erase.data(), erase.size());
  erase_length_ = static_cast<sig_atomic_t>(erase.size());
  // If 10 of 40 bytes were taken, 30 are owed; a failure other than a full terminal owes nothing.
  if (full) owe(bytes.data() + written, bytes.size() - written);
  return true;
}

void StatusLinePrinter::erase() {
  {
    SignalsHeld held;
    if (erase_length_ == 0) return;
    owe(erase_, static_cast<std::size_t>(erase_length_));
    erase_length_ = 0;
  }
  pay_owed();
}

// Owed bytes go first; if the terminal stays full the erase is skipped, as it would land inside a
// cut-short line.
void StatusLinePrinter::erase_before_leaving(std::int64_t deadline_ms) {
  if (fd_ >= 0) {
    auto start = static_cast<std::size_t>(owed_start_);
    auto end = static_cast<std::size_t>(owed_end_);
    bool full = false;
    if (end > start) write_until(write_once_, fd_, owed_ + start, end - start, deadline_ms, &full);
    if (erase_length_ > 0 && !full)
      write_until(write_once_, fd_, erase_, static_cast<std::size_t>(erase_length_), deadline_ms,
                  &full);
  }
  forget_owed();
  erase_length_ = 0;
}

void StatusLinePrinter::forget() {
  forget_owed();
  erase_length_ = 0;
  // At -1 no open descriptor matches, so write() goes straight to write_all until a show succeeds.
  fd_ = -1;
}

}  // namespace platform
