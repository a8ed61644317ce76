// For tests: a file layer over another that tells holes where a test puts them and fails
// reads that reach a bad spot, as a disk with an unreadable sector would.
#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compare/file_access.h"

namespace compare {

class HolesAndBadReadsLayer final : public FileLayer {
 public:
  static constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

  explicit HolesAndBadReadsLayer(FileLayer& inner) : inner_(inner) {}

  // Per file name: holes as [from, to), in order; to = largest for a hole that goes on
  // past the end of the file. The bytes there must read as zeros in the inner layer.
  std::map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>> holes;
  // Per file name: a read that takes in this offset fails with bad_spot_error.
  std::map<std::string, std::int64_t> bad_spots;
  int bad_spot_error = EIO;
  std::vector<std::pair<std::string, std::int64_t>> reads;  // (name, offset) of every read

  platform::OpenResult open(const std::string& name, platform::OpenAs as) override {
    platform::OpenResult opened = inner_.open(name, as);
    if (opened.error == 0) names_[opened.fd] = name;
    return opened;
  }
  platform::LengthResult length(int fd) override { return inner_.length(fd); }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    const std::string& name = names_.at(fd);
    reads.emplace_back(name, offset);
    auto bad = bad_spots.find(name);
    if (bad != bad_spots.end() && bad->second >= offset &&
        bad->second - offset < static_cast<std::int64_t>(size))
      return {0, bad_spot_error};
    return inner_.read_at(fd, offset, buffer, size);
  }
  platform::ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) override {
    return inner_.read_next(fd, buffer, size);
  }
  void close(int fd) override { inner_.close(fd); }
  platform::Extent extent_at(int fd, std::int64_t offset) override {
    auto found = holes.find(names_.at(fd));
    if (found == holes.end()) return {false, largest};
    for (const auto& [from, to] : found->second) {
      if (offset < from) return {false, from};
      if (offset < to) return {true, to};
    }
    return {false, largest};
  }

  // The reads of one file that began at or after from and before to.
  std::size_t reads_between(const std::string& name, std::int64_t from, std::int64_t to) const {
    std::size_t count = 0;
    for (const auto& [read_name, offset] : reads)
      count += read_name == name && offset >= from && offset < to;
    return count;
  }

 private:
  FileLayer& inner_;
  std::map<int, std::string> names_;
};

}  // namespace compare
