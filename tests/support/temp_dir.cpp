/*
 * Gives a test its own directory and creates files of several kinds in it by name. Names are
 * joined to path_, which the constructor sets once and the destructor removes with its contents.
 * The methods that create or change files throw with the system's error text on failure, while
 * first_hole and exists report through their return value.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace e2e {

namespace {

std::runtime_error system_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

TempDir::TempDir() {
  // An empty TMPDIR is treated like an unset one.
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/duoscan-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw system_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::path_of(const std::string& name) const {
  return path_ + "/" + name;
}

std::string TempDir::make_file(const std::string& name, const std::string& content) const {
  std::string full = path_of(name);
  // An existing file of that name is emptied and rewritten.
  int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw system_error("open " + full);
  std::size_t done = 0;
  while (done < content.size()) {
    // write may take fewer bytes than asked, so done advances by what was accepted: of 10000 bytes
    // with 4096 taken, the next call offers the remaining 5904.
    ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      ::close(fd);
      throw system_error("write " + full);
    }
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  return full;
}

std::string TempDir::make_sparse(const std::string& name, std::int64_t length) const {
  std::string full = make_file(name, "");
  // Growing an empty file by truncate sets its length without writing any data.
  if (::truncate(full.c_str(), static_cast<off_t>(length)) != 0)
    throw system_error("truncate " + full);
  return full;
}

std::int64_t TempDir::first_hole(const std::string& name) const {
  int fd = ::open(path_of(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // A failed lseek gives -1 too, which is passed on as it is.
  off_t hole = ::lseek(fd, 0, SEEK_HOLE);
  ::close(fd);
  return hole;
}

void TempDir::write_at(const std::string& name, std::int64_t offset,
                       const std::string& bytes) const {
  std::string full = path_of(name);
  // Neither O_CREAT nor O_TRUNC: the file must exist, and bytes outside the written range stay as
  // they were.
  int fd = ::open(full.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw system_error("open " + full);
  ssize_t wrote = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  ::close(fd);
  // A short write counts as a failure here; it is not continued as in make_file.
  if (wrote != static_cast<ssize_t>(bytes.size())) throw system_error("pwrite " + full);
}

std::string TempDir::make_fifo(const std::string& name) const {
  std::string full = path_of(name);
  if (::mkfifo(full.c_str(), 0644) != 0) throw system_error("mkfifo " + full);
  return full;
}

std::string TempDir::make_directory(const std::string& name) const {
  std::string full = path_of(name);
  if (::mkdir(full.c_str(), 0755) != 0) throw system_error("mkdir " + full);
  return full;
}

// lstat doesn't follow links, so a symbolic link with no target still exists.
bool TempDir::exists(const std::string& name) const {
  struct stat info;
  return ::lstat(path_of(name).c_str(), &info) == 0;
}

}  // namespace e2e
