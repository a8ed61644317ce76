// Blocking reads from a descriptor, one block at a time.
#pragma once

#include <cstddef>

namespace platform {

// Waits until at least one byte is available and reads up to size bytes. Returns the
// count, or 0 at the end of the input or on a failure that ends it.
std::size_t read_block(int fd, unsigned char* buffer, std::size_t size);

// Whether a read would return at once (data waiting, or the end of the input).
bool input_ready(int fd);

// Whether fd is the zero device, whose reads give 0 bytes for ever: reading it can be
// left out without anything to tell the difference.
bool endless_zeros(int fd);

bool is_regular_file(int fd);

// Moves a regular file back by count bytes, so that the next reader of the same open
// file gets them. (On a pipe the seek fails and changes nothing.)
void unread(int fd, std::size_t count);

}  // namespace platform
