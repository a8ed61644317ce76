// The terminal's saved state, which only the functions here touch: the signal handlers,
// giving the terminal back and taking it back. Inside the platform layer only.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>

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

// The signal path's writer, which the status line's printer shares: writes size bytes of
// data to fd with write_once (write(2), or a test's), retrying interruptions, and waits
// for a full descriptor only until deadline_ms (now: not at all). Returns how many were
// written; *full tells whether a full descriptor stopped it. Calls nothing but the writer
// and poll(2), so it is async-signal-safe; errno is left to the caller.
std::size_t write_until(ssize_t (*write_once)(int, const void*, std::size_t), int fd,
                        const char* data, std::size_t size, std::int64_t deadline_ms, bool* full);
// After a resume, once: copies the bytes that set the scrolling region again into bytes
// (room long) and returns their length; 0 when none are due.
std::size_t consume_region_due(char* bytes, std::size_t room);
// Each reads and clears its flag.
bool consume_resumed();
bool consume_resized();
// How many changes of the output terminal's size have come so far (it wraps around): a
// reader compares it with the count it saw before.
int resize_count();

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
