// Child processes that talk through pipes: started with their standard input, output and
// error connected to the parent, waited for, and ended.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct Child {
  int pid = -1;
  int input = -1;   // the child's standard input, for writing
  int output = -1;  // its standard output, for reading
  int errors = -1;  // its standard error, for reading
  int error = 0;    // errno when it could not be started
};

// Starts argv[0], looked up in PATH, with argv. Signals take their default action in it.
// own_session: in a session of its own, without a controlling terminal.
Child start_child(const std::vector<std::string>& argv, bool own_session);

// Closes its input and output and waits grace_ms for the child to end, then sends SIGTERM,
// and SIGKILL if it has not ended within a second; then closes its standard error. Returns its exit
// status, or 128 plus the signal that ended it.
int end_child(Child& child, int grace_ms);

// Waits up to timeout_ms for one of the descriptors to become readable (or closed).
// Returns the index of the first that is, -1 on timeout.
int wait_readable(const int* fds, int count, int timeout_ms);

// Whether the reader of fd (a pipe or socket written to) has gone: a write there would fail.
bool reader_gone(int fd);

// One read of up to size bytes, retried on EINTR: the count, 0 at the end, -1 with errno.
long read_some(int fd, void* buffer, std::size_t size);

}  // namespace platform
