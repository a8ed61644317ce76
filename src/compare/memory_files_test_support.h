// In-memory files behind the file layer, for tests: contents by name, reads recorded,
// failures injected by errno.
#pragma once

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "compare/file_access.h"

namespace compare {

class MemoryFileLayer final : public FileLayer {
 public:
  std::map<std::string, std::string> files;
  int open_error = 0;    // fail every open with this errno
  int length_error = 0;  // fail every length with this errno
  bool length_seek_failed = false;
  int read_error = 0;                               // fail reads with this errno...
  int failing_read = 0;                             // ...from this read on (counted from 1)
  std::vector<std::pair<int, std::int64_t>> reads;  // (fd, offset) of every read
  std::vector<std::string> opened;                  // names, in the order of the opens
  int open_count = 0;

  platform::OpenResult open(const std::string& name) override {
    opened.push_back(name);
    if (open_error != 0) return {-1, open_error};
    auto found = files.find(name);
    if (found == files.end()) return {-1, ENOENT};
    int fd = 100 + open_count++;
    names_[fd] = name;
    return {fd, 0};
  }
  platform::LengthResult length(int fd) override {
    if (length_error != 0) return {0, length_error, length_seek_failed};
    return {static_cast<std::int64_t>(files.at(names_.at(fd)).size()), 0, false};
  }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    reads.emplace_back(fd, offset);
    if (read_error != 0 && static_cast<int>(reads.size()) >= failing_read) return {0, read_error};
    const std::string& content = files.at(names_.at(fd));
    std::size_t count = 0;
    for (; count < size &&
           offset + static_cast<std::int64_t>(count) < static_cast<std::int64_t>(content.size());
         ++count)
      buffer[count] = static_cast<unsigned char>(content[offset + count]);
    return {count, 0};
  }
  void close(int fd) override { closed.push_back(fd); }
  std::vector<int> closed;

 private:
  std::map<int, std::string> names_;
};

}  // namespace compare
