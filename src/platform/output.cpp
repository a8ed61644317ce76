#include "platform/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

int write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t piece = size;
  while (size > 0) {
    ssize_t put = ::write(fd, bytes, std::min(size, piece));
    if (put < 0) {
      if (errno == EINTR) continue;
      // A datagram socket takes no message larger than its buffer: smaller ones, then.
      if (errno == EMSGSIZE && piece > 1) {
        piece /= 2;
        continue;
      }
      if (errno == EAGAIN) {
        // A non-blocking descriptor handed over by the caller: wait until it drains. A
        // handled signal (SIGCONT, SIGWINCH) cuts the wait short; that is no failure.
        struct pollfd waiter = {fd, POLLOUT, 0};
        if (::poll(&waiter, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return errno;
    }
    if (put == 0) return EIO;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int write_file(const char* path, const void* data, std::size_t size) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = write_all(fd, data, size);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

bool is_stream(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

void enlarge_pipe(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
  ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
}

}  // namespace platform
