/*
 * Reads blocks from a descriptor, waiting for input even where the descriptor is non-blocking, and
 * tells what sort of file it is.
 */
#include "platform/input.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::size_t read_block(int fd, unsigned char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // A non-blocking descriptor with nothing to read ends here; poll sleeps until there is
    // something, where retrying alone would spin.
    if (errno == EAGAIN) {
      struct pollfd waiter = {fd, POLLIN, 0};
      if (::poll(&waiter, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return 0;
  }
}

bool endless_zeros(int fd) {
  struct stat info;
  // Linux gives its zero device the number 1, 5.
  return ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 &&
         minor(info.st_rdev) == 5;
}

bool is_regular_file(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

void unread(int fd, std::size_t count) {
  // The cast comes before the minus, since negating the unsigned count would wrap.
  if (count > 0) ::lseek(fd, -static_cast<off_t>(count), SEEK_CUR);
}

bool input_ready(int fd) {
  struct pollfd waiter = {fd, POLLIN, 0};
  return ::poll(&waiter, 1, 0) > 0;
}

}  // namespace platform
