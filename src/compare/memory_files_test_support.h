// In-memory files behind the file layer, for tests: contents by name, reads recorded,
// failures injected by errno.
#pragma once

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compare/file_access.h"

namespace compare {

class MemoryFileLayer final : public FileLayer {
 public:
  std::map<std::string, std::string> files;
  // A file given a length here is that long, all 0 but for its content at its very end.
  std::map<std::string, std::int64_t> far_lengths;
  int length_error = 0;  // fail every length with this errno
  bool length_seek_failed = false;
  int read_error = 0;                               // fail reads with this errno...
  int failing_read = 0;                             // ...from this read on (counted from 1)
  std::vector<std::pair<int, std::int64_t>> reads;  // (fd, offset) of every read
  std::vector<std::string> opened;                  // names, in the order of the opens
  int open_count = 0;
  // Names that are pipes: refused as files, read as streams when asked for.
  std::set<std::string> pipes;
  // The most a read of a stream gives at once; 0: what it asks for.
  std::size_t stream_chunk = 0;
  std::vector<std::size_t> stream_reads;  // the size asked for by every read of a stream

  platform::OpenResult open(const std::string& name, platform::OpenAs as) override {
    opened.push_back(name);
    auto found = files.find(name);
    if (found == files.end()) return {-1, ENOENT};
    bool pipe = pipes.count(name) != 0;
    platform::FileKind kind = pipe ? platform::FileKind::pipe : platform::FileKind::regular;
    if (pipe && as == platform::OpenAs::file) return {-1, EINVAL, kind, false};
    int fd = 100 + open_count++;
    names_[fd] = name;
    bool stream = as == platform::OpenAs::stream || pipe;
    if (stream) positions_[fd] = 0;
    return {fd, 0, kind, stream};
  }
  platform::LengthResult length(int fd) override {
    if (length_error != 0) return {0, length_error, length_seek_failed};
    return {length_of(names_.at(fd)), 0, false};
  }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    reads.emplace_back(fd, offset);
    if (read_error != 0 && static_cast<int>(reads.size()) >= failing_read) return {0, read_error};
    const std::string& name = names_.at(fd);
    const std::string& content = files.at(name);
    const std::int64_t length = length_of(name);
    const std::int64_t content_at = length - static_cast<std::int64_t>(content.size());
    std::size_t count = 0;
    for (; count < size && static_cast<std::int64_t>(count) < length - offset; ++count) {
      std::int64_t at = offset + static_cast<std::int64_t>(count);
      buffer[count] = at < content_at ? 0 : static_cast<unsigned char>(content[at - content_at]);
    }
    return {count, 0};
  }
  platform::ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) override {
    stream_reads.push_back(size);
    std::int64_t& position = positions_.at(fd);
    if (stream_chunk != 0 && size > stream_chunk) size = stream_chunk;
    platform::ReadResult got = read_at(fd, position, buffer, size);
    position += static_cast<std::int64_t>(got.count);
    return got;
  }
  void close(int fd) override { closed.push_back(fd); }
  std::vector<int> closed;

 private:
  std::int64_t length_of(const std::string& name) const {
    auto far = far_lengths.find(name);
    if (far != far_lengths.end()) return far->second;
    return static_cast<std::int64_t>(files.at(name).size());
  }

  std::map<int, std::string> names_;
  std::map<int, std::int64_t> positions_;  // where each stream has come to
};

}  // namespace compare
