#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> list;
  for (int i = 1; i < argc; ++i)
    list.emplace_back(argv[i]);
  return list;
}

namespace {

// Bit fd set: standard descriptor fd was found closed at start.
int closed_at_start = 0;

}  // namespace

void fill_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start |= 1 << fd;
    // open takes the lowest free descriptor: this one. Opened for reading only, it keeps
    // what the closed one did: reads find nothing, and every write fails with EBADF, so a
    // report due there is a write failure rather than lost in /dev/null.
    int null_fd = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
  }
}

bool standard_descriptor_was_closed(int fd) {
  return fd >= 0 && fd <= 2 && (closed_at_start & (1 << fd)) != 0;
}

void ignore_output_signals() {
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
