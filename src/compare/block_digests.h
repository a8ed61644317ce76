// The digests of a file's blocks, as both ends of a remote comparison take them: a block
// reads as the file does, 0 past its end, and a block that lies in a hole or past the end
// is the zero block without being read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <xxhash.h>

#include "compare/remote_protocol.h"

namespace compare {

class BlockDigester {
 public:
  // fd open for reading, length its length when it was opened.
  BlockDigester(int fd, std::int64_t length);
  ~BlockDigester();
  BlockDigester(const BlockDigester&) = delete;
  BlockDigester& operator=(const BlockDigester&) = delete;

  struct Result {
    std::vector<remote::Digest> digests;
    int error = 0;  // errno of a failed read
    std::int64_t error_offset = -1;
    std::int64_t bytes_read = 0;
  };
  // count blocks of block_size (a level's size) from offset on. go_on, when given, is asked
  // before each piece that is read: false stops there (error ECANCELED).
  Result digests(std::int64_t offset, std::int64_t block_size, std::int64_t count,
                 const std::function<bool()>& go_on = {});

  // Reads size bytes at offset into buffer, 0 past the end; 0 or the errno of a failure.
  // arrived, when given: the bytes that came, fewer than the length promised only where
  // the file has been cut since it was opened.
  int read(std::int64_t offset, unsigned char* buffer, std::int64_t size,
           std::int64_t* arrived = nullptr);

  std::int64_t length() const { return length_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::int64_t length_;
  std::unique_ptr<unsigned char[]> buffer_;
  XXH3_state_t* state_;
};

}  // namespace compare
