// The terminal as a device: raw keyboard input, its size, the cursor position query, and
// giving it back as it was found on every way out, signals from outside included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct TerminalSize {
  std::int64_t rows = 0;
  std::int64_t columns = 0;
};

std::optional<TerminalSize> terminal_size(int fd);

// 1-based, as the terminal reports it.
struct CursorPosition {
  std::int64_t row = 0;
  std::int64_t column = 0;
};

// Whether the environment's locale writes UTF-8. The process's own locale stays "C".
bool locale_uses_utf8();

enum class InputState { ready, timed_out, ended };

// Bytes typed at a terminal.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // Up to size bytes that are already waiting; 0 when there are none. Never waits.
  virtual std::size_t read_now(unsigned char* buffer, std::size_t size) = 0;
  // Waits until a byte can be read, at most timeout_ms (negative: no limit).
  virtual InputState wait(std::int64_t timeout_ms) = 0;
  // Throws away every byte typed so far.
  virtual void discard() = 0;
  // The terminal has hung up: no byte will ever come again.
  virtual bool ended() const { return false; }
};

// The one terminal of the process, from begin() to restore(). A signal that ends or
// stops the process restores the terminal first; SIGCONT takes it back.
class TerminalSession final : public KeyInput {
 public:
  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // input_fd: a terminal whose input becomes raw (bytes as typed, no echo, no signals
  // from keys, reads that never wait), or -1. output_fd: the terminal that shows the
  // output, or -1. Either may be -1; the signal handlers are installed in any case.
  void begin(int input_fd, int output_fd);

  // Asks the output terminal where its cursor is, when the input is that terminal, raw.
  // Bytes typed meanwhile are kept for read_now.
  std::optional<CursorPosition> query_cursor(std::int64_t timeout_ms);

  // Makes rows 1 to rows of the output terminal its scrolling region. A cursor on the
  // row below them is moved up into the region by scrolling the screen up by one.
  void take_rows(std::int64_t rows);

  // The cursor is not at the start of a line: restoring ends the line first.
  void set_line_open(bool open);

  // True once after each SIGCONT that took the terminal back (the cursor may have moved).
  bool take_resumed();
  // True once after each change of the output terminal's size.
  bool take_resized();

  // Termios as found, scrolling region reset, cursor left after the last line. Idempotent.
  void restore();

  std::size_t read_now(unsigned char* buffer, std::size_t size) override;
  InputState wait(std::int64_t timeout_ms) override;
  void discard() override;
  bool ended() const override { return hung_up_; }

 private:
  std::string type_ahead_;  // read while waiting for the cursor report
  bool begun_ = false;
  bool hung_up_ = false;
};

}  // namespace platform
