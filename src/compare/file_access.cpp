#include "compare/file_access.h"

#include <cerrno>
#include <cstring>

#include "report/fatal_places.h"

namespace compare {

namespace {

class PosixFileLayer final : public FileLayer {
 public:
  platform::OpenResult open(const std::string& name) override {
    return platform::open_for_reading(name);
  }
  platform::LengthResult length(int fd) override { return platform::length_of(fd); }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    return platform::read_at(fd, offset, buffer, size);
  }
  void close(int fd) override { platform::close_file(fd); }
};

std::string file_place(std::string_view operation, int which) {
  return std::string(operation) + " of FILE" + std::to_string(which);
}

}  // namespace

FileLayer& posix_file_layer() {
  static PosixFileLayer layer;
  return layer;
}

std::string read_failure_message(int error) {
  switch (error) {
    case EIO:
    case EBADMSG:
    case EUCLEAN:
    case EREMOTEIO:
      return "Device I/O error";
    case ENODEV:
    case ENXIO:
      return "Device unavailable";
    case ENOMEDIUM:
      return "Disk not ready";
    case EMEDIUMTYPE:
      return "Disk-media error";
    case EACCES:
    case EPERM:
    case EAGAIN:
      return "Permission denied";
    case EINVAL:
    case EOVERFLOW:
    case ESPIPE:
      // pread positions as it reads: these say that the offset could not be reached.
      return "Bad record number";
    default:
      return "Path/File access error";
  }
}

ComparedFiles::ComparedFiles(FileLayer& layer) : layer_(layer) {
  for (WindowBuffer& window : windows_)
    window.fill(' ');
}

ComparedFiles::~ComparedFiles() {
  close_all();
}

bool ComparedFiles::open_one(int which, const std::string& name) {
  // The existence check opens and closes at once; only then is the file opened for good.
  platform::OpenResult check = layer_.open(name);
  if (check.error != 0) return false;
  layer_.close(check.fd);
  platform::OpenResult opened = layer_.open(name);
  if (opened.error != 0) return false;
  fds_[which - 1] = opened.fd;
  return true;
}

OpenFailure ComparedFiles::open_files(const std::string& file1_name,
                                      const std::string& file2_name) {
  if (!open_one(1, file1_name)) return OpenFailure::file1;
  if (!open_one(2, file2_name)) return OpenFailure::file2;
  return OpenFailure::none;
}

std::int64_t ComparedFiles::file_length(int which) {
  platform::LengthResult result = layer_.length(fds_[which - 1]);
  if (result.error != 0) {
    throw FileError(result.seek_failed ? "Bad record number" : read_failure_message(result.error),
                    file_place(report::fatal_place::file_length, which));
  }
  return result.length;
}

void ComparedFiles::read_window(int which, std::int64_t offset) {
  WindowBuffer& window = windows_[which - 1];
  platform::ReadResult result = layer_.read_at(fds_[which - 1], offset, window.data(), window_size);
  if (result.error != 0) {
    throw FileError(read_failure_message(result.error),
                    file_place(report::fatal_place::read_window, which) + " at offset " +
                        std::to_string(offset));
  }
  if (result.count < window_size)
    std::memset(window.data() + result.count, 0, window_size - result.count);
}

void ComparedFiles::close_all() {
  for (int& fd : fds_) {
    if (fd >= 0) layer_.close(fd);
    fd = -1;
  }
}

void put_open_error(report::Console& console, OpenFailure failure, const std::string& name) {
  if (failure == OpenFailure::none) return;
  if (failure == OpenFailure::file1) {
    console.beep();
    console.put_text("ERROR!  CAN'T OPEN FILE1 '");
  } else {
    console.put_text("ERROR!  CAN'T OPEN FILE2 '");
  }
  console.put_text(name);
  console.put_line("' - TRY AGAIN...");
}

}  // namespace compare
