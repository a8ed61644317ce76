#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

bool comparable(const struct stat& info) {
  return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

}  // namespace

OpenResult open_for_reading(const std::string& name) {
  if (name.empty()) return {-1, ENOENT};
  // Look before opening: opening a FIFO or a device can block or have side effects.
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return {-1, errno};
  if (!comparable(info)) return {-1, S_ISDIR(info.st_mode) ? EISDIR : EINVAL};

  int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {-1, errno};
  // The name may have been replaced between the look and the open.
  if (::fstat(fd, &info) != 0 || !comparable(info)) {
    int error = errno != 0 ? errno : EINVAL;
    ::close(fd);
    return {-1, error};
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return {fd, 0};
}

LengthResult length_of(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return {0, errno, false};
  if (S_ISREG(info.st_mode)) return {static_cast<std::int64_t>(info.st_size), 0, false};
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return {0, errno, true};
  return {static_cast<std::int64_t>(end), 0, false};
}

ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer, std::size_t size) {
  // No byte lies past the largest offset: a read that would reach beyond it is refused
  // by the system, so it stops there and the caller fills the rest.
  std::uint64_t room = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - offset);
  if (room < size) size = static_cast<std::size_t>(room);
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return {done, errno};
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return {done, 0};
}

Extent extent_at(int fd, std::int64_t offset) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) return errno == ENXIO ? Extent{true, largest} : Extent{false, largest};
  if (data > offset) return {true, static_cast<std::int64_t>(data)};
  off_t hole = ::lseek(fd, static_cast<off_t>(offset), SEEK_HOLE);
  if (hole <= offset) return {false, largest};
  return {false, static_cast<std::int64_t>(hole)};
}

void close_file(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
