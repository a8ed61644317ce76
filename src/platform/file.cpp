#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/process.h"

namespace platform {

namespace {

bool comparable(const struct stat& info) {
  return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

FileKind kind_of(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return FileKind::regular;
  if (S_ISBLK(info.st_mode)) return FileKind::block_device;
  if (S_ISDIR(info.st_mode)) return FileKind::directory;
  if (S_ISFIFO(info.st_mode)) return FileKind::pipe;
  if (S_ISSOCK(info.st_mode)) return FileKind::socket;
  if (S_ISCHR(info.st_mode)) return FileKind::character_device;
  return FileKind::other;
}

// The descriptor a name such as /dev/fd/3, /proc/self/fd/3 or /dev/stdin stands for; -1
// for any other name. A socket cannot be opened by its name there, only taken over.
int descriptor_named(std::string_view name) {
  if (name == "/dev/stdin") return 0;
  for (std::string_view folder :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (!name.starts_with(folder) || name.size() == folder.size()) continue;
    int fd = 0;
    for (char c : name.substr(folder.size())) {
      if (c < '0' || c > '9' || fd > 100000) return -1;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return -1;
}

// A stream of our own on a descriptor the process was given.
OpenResult take_over(int given) {
  struct stat info;
  if (::fstat(given, &info) != 0) return {-1, errno, FileKind::other, false};
  int fd = ::fcntl(given, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return {-1, errno, kind_of(info), false};
  return {fd, 0, kind_of(info), true};
}

// The stream behind name, of the kind its look found.
OpenResult open_stream(const std::string& name, FileKind kind) {
  if (kind == FileKind::socket) {
    int given = descriptor_named(name);
    if (given < 0) return {-1, ENXIO, kind, false};
    OpenResult taken = take_over(given);
    taken.kind = kind;
    return taken;
  }
  // A FIFO's open waits for its writer: opened without waiting, it would read as ended.
  int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (kind == FileKind::pipe ? 0 : O_NONBLOCK);
  int fd = -1;
  do {
    fd = ::open(name.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno, kind, false};
  int now = ::fcntl(fd, F_GETFL);
  if (now >= 0 && (now & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  return {fd, 0, kind, true};
}

// Whether a byte can be read at the front of fd. pread leaves the position at 0, where a
// stream's reads begin.
bool holds_a_byte(int fd) {
  unsigned char byte = 0;
  ssize_t got = 0;
  do {
    got = ::pread(fd, &byte, 1, 0);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

}  // namespace

std::string_view kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::regular:
      return "a regular file";
    case FileKind::block_device:
      return "a block device";
    case FileKind::directory:
      return "a directory";
    case FileKind::pipe:
      return "a pipe";
    case FileKind::socket:
      return "a socket";
    case FileKind::character_device:
      return "a character device";
    case FileKind::unsized:
      return "a file whose length reads 0";
    case FileKind::other:
      break;
  }
  return "not a file";
}

OpenResult open_for_reading(const std::string& name, OpenAs as) {
  if (name.empty()) return {-1, ENOENT, FileKind::other, false};
  // A standard descriptor the process was started without holds /dev/null only to keep
  // its place: its names read nothing, as they would have failed.
  int given = as != OpenAs::file && name == "-" ? 0 : descriptor_named(name);
  if (standard_descriptor_was_closed(given)) return {-1, EBADF, FileKind::other, false};
  if (as != OpenAs::file && name == "-") return take_over(0);
  // Look before opening: opening a FIFO or a device can block or have side effects.
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return {-1, errno, FileKind::other, false};
  FileKind kind = kind_of(info);
  if (kind == FileKind::directory) return {-1, EISDIR, kind, false};
  bool as_stream = as == OpenAs::stream || (as == OpenAs::file_or_stream && !comparable(info));
  if (as_stream) {
    if (kind == FileKind::other) return {-1, EINVAL, kind, false};
    return open_stream(name, kind);
  }
  if (!comparable(info)) return {-1, EINVAL, kind, false};

  int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {-1, errno, kind, false};
  // The name may have been replaced between the look and the open.
  if (::fstat(fd, &info) != 0 || !comparable(info)) {
    int error = errno != 0 ? errno : EINVAL;
    ::close(fd);
    return {-1, error, kind_of(info), false};
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (S_ISREG(info.st_mode) && info.st_size == 0 && holds_a_byte(fd)) {
    if (as == OpenAs::file) {
      ::close(fd);
      return {-1, EINVAL, FileKind::unsized, false};
    }
    return {fd, 0, FileKind::unsized, true};
  }
  return {fd, 0, kind, false};
}

bool name_exists(const std::string& name) {
  struct stat info;
  return ::lstat(name.c_str(), &info) == 0;
}

bool names_standard_input(const std::string& name, bool dash_is_input) {
  if (dash_is_input && name == "-") return true;
  struct stat named;
  struct stat input;
  return ::stat(name.c_str(), &named) == 0 && ::fstat(0, &input) == 0 &&
         named.st_dev == input.st_dev && named.st_ino == input.st_ino;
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

ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return {static_cast<std::size_t>(got), 0};
    if (errno != EINTR) return {0, errno};
  }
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

bool same_file(int fd1, int fd2) {
  struct stat info1;
  struct stat info2;
  if (::fstat(fd1, &info1) != 0 || ::fstat(fd2, &info2) != 0) return false;
  return info1.st_dev == info2.st_dev && info1.st_ino == info2.st_ino;
}

void close_file(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
