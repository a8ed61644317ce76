// The terminal as a device: its size, the cursor position query, its scrolling region, raw
// keyboard input, and giving it back as it was found on every way out, signals included.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/coordinates.h"
#include "platform/cursor_report.h"
#include "platform/terminal_byte_input.h"

namespace platform {

// A terminal's size as its bottom right corner: the last row and the last column, whose
// numbers are also how many rows and columns it has.
struct TerminalSize {
  Row last_row;
  Column last_column;

  std::int64_t columns() const { return last_column - Column::first() + 1; }
};

std::optional<TerminalSize> terminal_size(int fd);

// The terminal of the process, from begin() to restore(). A signal that ends or stops
// the process restores the terminal first; SIGCONT takes it back.
class TerminalSession final {
 public:
  // How long a query waits for the terminal's answer before the run goes on without it:
  // long enough for a terminal at the end of a slow link, short enough not to be noticed
  // where none comes.
  static constexpr std::int64_t answer_wait_ms = 250;

  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // input_fd: a terminal whose input becomes raw (bytes as typed, no echo, no signals
  // from keys, reads that never wait), or -1. output_fd: the terminal that shows the
  // output, or -1. Either may be -1; the signal handlers are installed in any case.
  // The signal handlers serve one terminal: a second session begun while one is under
  // way throws std::logic_error.
  void begin(int input_fd, int output_fd);

  // The bytes typed at the terminal, while the session is under way.
  TerminalByteInput& byte_input() { return byte_input_; }

  // Asks the output terminal where its cursor is, when the input is that terminal, raw.
  // Bytes typed meanwhile are kept for the keyboard. A terminal that has once let a
  // question go unanswered for timeout_ms is not asked again: nullopt at once.
  std::optional<CursorPosition> query_cursor(std::int64_t timeout_ms);
  // Asks the same way for the size of a terminal that does not tell it otherwise: the
  // cursor is moved to the far corner for the question and put back after it.
  std::optional<TerminalSize> query_size(std::int64_t timeout_ms);

  // Makes the first row to last of the output terminal its scrolling region. A cursor on
  // the row below them is moved up into the region by scrolling the screen up by one.
  void set_scrolling_region(Row last);

  // After a resume, sets the scrolling region again; the writer calls it before each
  // write, so that it lands between two whole writes, never inside a character.
  void set_region_again_if_due();

  // The cursor is not at the start of a line: restoring ends the line first.
  void set_line_open(bool open);

  // Each reads and clears its flag: true once after each SIGCONT that took the terminal
  // back (the cursor may have moved), and once after each change of the output
  // terminal's size.
  bool consume_resumed();
  bool consume_resized();
  // A count of the changes of the output terminal's size: it differs from an earlier
  // reading once the size has changed since, however often, back and forth included.
  int resize_count() const;

  // Termios as found, scrolling region reset, cursor left after the last line; first an
  // answer to a query that is still due is waited for (briefly) and taken in. Idempotent.
  void restore();

 private:
  // Sends a query whose answer is a cursor report, and reads the answer.
  std::optional<CursorPosition> ask(std::string_view query, std::int64_t timeout_ms);

  TerminalByteInput byte_input_;
  bool begun_ = false;
  // The keyboard is the terminal that shows the output, where its answers arrive.
  bool keyboard_shows_output_ = false;
  // A question went unanswered in its time: the terminal is asked no more.
  bool unanswered_ = false;
};

}  // namespace platform
