// Raw writes to a descriptor, and the device facts the console needs.
#pragma once

#include <cstddef>

namespace platform {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// Writes all bytes, retrying partial writes and interruptions, waiting for a non-blocking
// descriptor to take more, and in smaller messages where a datagram socket refuses one. Returns 0,
// or the errno of the write that failed; the caller decides what a failure means.
int write_all(int fd, const void* data, std::size_t size);

// Writes bytes as the whole content of the file at path, made (mode 0666 less the umask)
// or emptied first. Returns 0, or the errno of the step that failed.
int write_file(const char* path, const void* data, std::size_t size);

bool is_terminal(int fd);
// A pipe, FIFO or socket: its reader is another program, not a file.
bool is_stream(int fd);

// Gives a pipe a buffer of about 1 MiB, so that its reader and writer take turns less often.
// Anything else, or a refusal, is left as it is.
void enlarge_pipe(int fd);

}  // namespace platform
