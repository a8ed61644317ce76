// The terminal's saved state that the signal handlers read, the handlers themselves, and
// giving the terminal back and taking it back. Inside the platform layer only.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

namespace platform {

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
  std::size_t region_length = 0;  // 0: no region is set
  char region_bytes[64] = {};     // sets the scrolling region again
};

// The one terminal of the process. The main code changes it only with the signals held.
extern SavedTerminal saved_terminal;

// Writes with write(2) alone. Async-signal-safe.
void write_raw(int fd, const char* data, std::size_t size);

// Whether the process may use the terminal fd as its own: its process group owns it, or
// it is not the controlling terminal at all. Async-signal-safe.
bool in_foreground(int fd);

// Keeps SIGTTOU away: setting a terminal's modes, flushing its input or writing to it
// from the background then takes effect instead of stopping the process, inside a
// handler or on the way out. Async-signal-safe.
class BackgroundStopsHeld {
 public:
  BackgroundStopsHeld();
  ~BackgroundStopsHeld();

 private:
  sigset_t before_;
};

// Ends an open line, resets the scrolling region and puts the termios back as found.
// Async-signal-safe; errno is left as it was.
void give_back();

// After a stop: raw input and the scrolling region again, when in the foreground.
// Async-signal-safe; errno is left as it was.
void take_back();

// Handlers for every signal that ends the process by default, for SIGTSTP and SIGCONT, and
// for SIGWINCH when watch_resize. A signal the caller chose to ignore stays ignored.
void install_signal_handlers(bool watch_resize);
// Puts back the actions found by install_signal_handlers.
void remove_signal_handlers();

// Keeps the handlers away while the main code changes what they read.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();

 private:
  sigset_t before_;
};

}  // namespace platform
