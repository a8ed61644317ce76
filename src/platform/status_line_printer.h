// The printer of the status line: the one writer of the terminals the process shows on.
// Whether a status line shows, where, what erases it and what of it a full terminal has
// not yet taken are its state, so that no other writer has to remember them.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Where a status line stands: on a row of its own that no other output reaches (the last
// row, below the scrolling region), or in place at the cursor, where the next output
// would land on it (standard error).
enum class StatusPlace { own_row, in_place };

// Every write to a terminal that may show the status line goes through write(), which
// first writes what is still owed of the line and, for a line in place, erases it; the
// line's next show draws it again. A status line is written whole or not at all: drawn
// only when the terminal takes bytes now, and the rest of one that a full terminal cut
// short goes out before anything else written there. Every way out, signals included,
// erases the line (terminal_signals.cpp). Used by the run's thread only.
class StatusLinePrinter {
 public:
  using WriteOnce = ssize_t (*)(int fd, const void* data, std::size_t size);
  static constexpr std::size_t longest_line = 512;
  static constexpr std::size_t longest_erase = 48;

  // write_once is write(2); a test hands in one that plays a full terminal.
  explicit constexpr StatusLinePrinter(WriteOnce write_once) : write_once_(write_once) {}

  // Writes output to fd as write_all does (waiting for a full descriptor); 0 or the errno
  // of the failure.
  int write(int fd, const void* data, std::size_t size);
  // Draws the status line on fd with bytes, in place of the one shown: erase is what
  // erases it again. Nothing is drawn in the background, on a terminal that takes
  // nothing now, while the last line is still owed, or for bytes longer than the room.
  // Returns whether it was drawn (its rest may still be owed).
  bool show(int fd, std::string_view bytes, std::string_view erase, StatusPlace place);
  // Erases the line, waiting as output does: nothing shows afterwards.
  void erase();

  // For the way out, in a signal handler too: writes what is owed and the erase until
  // deadline_ms at the latest, and forgets the line.
  void erase_before_leaving(std::int64_t deadline_ms);
  // Forgets the line without a write (the terminal is given back).
  void forget();

 private:
  // With the signals held: writes what is owed without waiting; true when nothing is.
  bool pay_owed_now();
  // Writes what is owed, waiting for room as output does.
  void pay_owed();
  void forget_owed();
  // Appends bytes to what is owed.
  void owe(const char* bytes, std::size_t length);
  // Whether fd shows the terminal the line is on.
  bool on_line_terminal(int fd) const;

  WriteOnce write_once_;
  // Read by the way out: changed only with the signals held.
  volatile sig_atomic_t fd_ = -1;  // where the line shows; -1: nowhere
  volatile sig_atomic_t in_place_ = 0;
  volatile sig_atomic_t erase_length_ = 0;  // 0: nothing shows that needs erasing
  volatile sig_atomic_t owed_start_ = 0;    // owed_[owed_start_, owed_end_) is still owed
  volatile sig_atomic_t owed_end_ = 0;
  char erase_[longest_erase] = {};
  char owed_[longest_line + longest_erase] = {};
};

// The printer of the process, whose line the way out erases.
StatusLinePrinter& status_line_printer();

}  // namespace platform
