#include "compare/block_digests.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file.h"

namespace compare {

namespace {

// Blocks are read and digested in pieces of this size, which stay in the processor's
// cache between the read and the digest.
constexpr std::int64_t piece_size = std::int64_t{64} * 1024;

}  // namespace

BlockDigester::BlockDigester(int fd, std::int64_t length)
    : fd_(fd),
      length_(length),
      buffer_(std::make_unique<unsigned char[]>(static_cast<std::size_t>(piece_size))),
      state_(XXH3_createState()) {}

BlockDigester::~BlockDigester() {
  XXH3_freeState(state_);
}

BlockDigester::Result BlockDigester::digests(std::int64_t offset, std::int64_t block_size,
                                             std::int64_t count,
                                             const std::function<bool()>& go_on) {
  Result result;
  int level = remote::level_of(block_size);
  const remote::Digest& zero = remote::zero_digest(static_cast<std::size_t>(level));
  result.digests.reserve(static_cast<std::size_t>(count));
  // The last answer about holes, kept while the blocks lie inside it.
  platform::Extent extent{false, 0};
  std::int64_t extent_from = -1;
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t start = offset + i * block_size;
    std::int64_t end = start + block_size;
    if (start >= length_) {
      result.digests.push_back(zero);
      continue;
    }
    if (extent_from < 0 || start < extent_from || start >= extent.end) {
      extent = platform::extent_at(fd_, start);
      extent_from = start;
    }
    if (extent.hole && extent.end >= std::min(end, length_)) {
      result.digests.push_back(zero);
      continue;
    }
    // The same digest as of the whole block at once, zeros past the end included.
    if (state_ == nullptr || XXH3_128bits_reset(state_) != XXH_OK) {
      result.error = ENOMEM;
      result.error_offset = start;
      return result;
    }
    for (std::int64_t at = start; at < end; at += piece_size) {
      if (go_on && !go_on()) {
        result.error = ECANCELED;
        result.error_offset = at;
        return result;
      }
      std::int64_t size = std::min(piece_size, end - at);
      int error = read(at, buffer_.get(), size);
      if (error != 0) {
        result.error = error;
        result.error_offset = at;
        return result;
      }
      XXH3_128bits_update(state_, buffer_.get(), static_cast<std::size_t>(size));
    }
    result.bytes_read += std::min(block_size, length_ - start);
    XXH128_hash_t hash = XXH3_128bits_digest(state_);
    result.digests.push_back({hash.low64, hash.high64});
  }
  return result;
}

int BlockDigester::read(std::int64_t offset, unsigned char* buffer, std::int64_t size,
                        std::int64_t* arrived) {
  std::int64_t wanted = std::clamp<std::int64_t>(length_ - offset, 0, size);
  std::size_t got = 0;
  if (wanted > 0) {
    platform::ReadResult read =
        platform::read_at(fd_, offset, buffer, static_cast<std::size_t>(wanted));
    if (read.error != 0) return read.error;
    got = read.count;
  }
  std::memset(buffer + got, 0, static_cast<std::size_t>(size) - got);
  if (arrived != nullptr) *arrived = static_cast<std::int64_t>(got);
  return 0;
}

}  // namespace compare
