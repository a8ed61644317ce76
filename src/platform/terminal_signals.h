// The terminal's saved state, which only the functions here touch: the signal handlers,
// giving the terminal back and taking it back. Inside the platform layer only.
#pragma once

#include <csignal>
#include <cstddef>

namespace platform {

// Takes the terminal for the process: input_fd (a terminal, or -1) has its modes saved
// and becomes raw while the process is in the foreground; output_fd (or -1) shows the
// output. The handlers are installed in any case. Returns false, taking nothing, while
// another terminal is taken.
bool take_terminal(int input_fd, int output_fd);
// Gives the terminal back as found, removes the handlers and forgets the terminal.
void release_terminal();

// The taken terminal's input and output, -1 where there is none.
int terminal_input_fd();
int terminal_output_fd();
// Whether the input terminal is raw right now (not while the process is in the background).
bool terminal_input_raw();
// Whether the region and raw input are in force right now.
bool terminal_in_force();

// The bytes that set the scrolling region again after a stop (length 0: no region).
void set_region_bytes(const char* bytes, std::size_t length);
void set_line_open(bool open);
// Writes a line kept apart from the output to fd with the handlers held off (nothing in
// the background); the way out then writes erase to fd first (length 0: nothing).
void write_apart(int fd, const char* bytes, std::size_t length, const char* erase,
                 std::size_t erase_length);
// Before other bytes go to fd: the line kept apart there is erased and forgotten.
// Async-signal-safe; allocates nothing.
void erase_apart_before(int fd);
// After a resume, once: copies the bytes that set the scrolling region again into bytes
// (room long) and returns their length; 0 when none are due.
std::size_t consume_region_due(char* bytes, std::size_t room);
// Each reads and clears its flag.
bool consume_resumed();
bool consume_resized();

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

// Keeps the handlers away while the main code changes what they read.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();

 private:
  sigset_t before_;
};

}  // namespace platform
