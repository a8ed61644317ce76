#include "compare/block_digests.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/file.h"

namespace compare {

namespace {

// Blocks are read and digested in pieces of this size, which stay in the processor's
// cache between the read and the digest. Twice as large reads no faster with many lanes,
// and costs each lane its size again in memory.
constexpr std::int64_t piece_size = std::int64_t{32} * 1024;
// How often a lane asks whether to go on: before a piece, once this many milliseconds have
// passed since it last asked (a question may cost a system call; a slow read asks each time).
constexpr std::int64_t ask_every_ms = 10;
// A request smaller than this is digested on the caller's thread: waking the helpers
// would cost more than they save.
constexpr std::int64_t shared_from = std::int64_t{1} << 20;
constexpr int most_lanes = 8;

}  // namespace

int default_digest_lanes() {
  // Half the processors: the other end, on the same machine or not, digests as many.
  auto processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors / 2, 1, most_lanes);
}

BlockDigester::BlockDigester(int fd, std::int64_t length, int lanes)
    : fd_(fd), length_(length), lanes_(static_cast<std::size_t>(std::max(lanes, 1))) {
  for (Lane& lane : lanes_) {
    lane.buffer =
        std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(piece_size));
    lane.state = XXH3_createState();
  }
}

BlockDigester::~BlockDigester() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  helpers_.clear();  // each joined
  for (Lane& lane : lanes_)
    XXH3_freeState(lane.state);
}

int BlockDigester::helpers_running() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(helpers_.size());
}

bool BlockDigester::start_helpers() {
  if (!helpers_tried_) {
    helpers_tried_ = true;
    for (std::size_t lane = 1; lane < lanes_.size(); ++lane) {
      auto helper = std::make_unique<Helper>();
      helper->owner = this;
      helper->lane = lane;
      helper->seen = generation_;
      if (!helper->thread.start(help, helper.get())) break;
      std::lock_guard lock(mutex_);
      helpers_.push_back(std::move(helper));
    }
  }
  return !helpers_.empty();
}

void BlockDigester::help(void* argument) {
  auto* helper = static_cast<Helper*>(argument);
  BlockDigester& owner = *helper->owner;
  for (;;) {
    {
      std::unique_lock lock(owner.mutex_);
      owner.work_.wait(lock, [&] { return owner.ending_ || owner.generation_ != helper->seen; });
      if (owner.ending_) return;
      helper->seen = owner.generation_;
    }
    owner.run_lane(helper->lane);
    std::lock_guard lock(owner.mutex_);
    if (--owner.helping_ == 0) owner.done_.notify_one();
  }
}

BlockDigester::Result BlockDigester::digests(std::int64_t offset, std::int64_t block_size,
                                             std::int64_t count,
                                             const std::function<bool()>& go_on) {
  Result result;
  int level = remote::level_of(block_size);
  const remote::Digest& zero = remote::zero_digest(static_cast<std::size_t>(level));
  result.digests.assign(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), zero);
  job_.offset = offset;
  job_.block_size = block_size;
  job_.count = count;
  job_.go_on = go_on ? &go_on : nullptr;
  job_.digests = &result.digests;
  job_.next = 0;
  job_.failed = count;
  job_.error = 0;
  job_.error_offset = -1;
  job_.bytes_read = 0;
  for (Lane& lane : lanes_) {
    lane.extent_from = -1;
    lane.asked_at = -1;
  }
  bool shared =
      lanes_.size() > 1 && count > 1 && count >= shared_from / block_size && start_helpers();
  if (shared) {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
      helping_ = static_cast<int>(helpers_.size());
    }
    work_.notify_all();
  }
  run_lane(0);
  if (shared) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return helping_ == 0; });
  }
  std::int64_t failed = job_.failed;
  if (failed < count) {
    result.error = job_.error;
    result.error_offset = job_.error_offset;
    result.digests.resize(static_cast<std::size_t>(failed));
  }
  result.bytes_read = job_.bytes_read;
  return result;
}

void BlockDigester::run_lane(std::size_t lane) {
  for (;;) {
    std::int64_t block = job_.next.fetch_add(1);
    if (block >= job_.count || block > job_.failed) return;
    digest_block(lanes_[lane], block);
  }
}

void BlockDigester::fail(std::int64_t block, int error, std::int64_t offset) {
  std::lock_guard lock(mutex_);
  if (block >= job_.failed) return;
  job_.failed = block;
  job_.error = error;
  job_.error_offset = offset;
}

void BlockDigester::digest_block(Lane& lane, std::int64_t block) {
  std::int64_t start = job_.offset + block * job_.block_size;
  std::int64_t end = start + job_.block_size;
  if (start >= length_) return;  // the zero block
  if (lane.extent_from < 0 || start < lane.extent_from || start >= lane.extent_end) {
    platform::Extent extent = platform::extent_at(fd_, start);
    lane.hole = extent.hole;
    lane.extent_end = extent.end;
    lane.extent_from = start;
  }
  if (lane.hole && lane.extent_end >= std::min(end, length_)) return;
  // The same digest as of the whole block at once, zeros past the end included.
  if (lane.state == nullptr || XXH3_128bits_reset(lane.state) != XXH_OK) {
    fail(block, ENOMEM, start);
    return;
  }
  for (std::int64_t at = start; at < end; at += piece_size) {
    // Past a block that could not be read nothing more is answered.
    if (job_.failed < block) return;
    if (job_.go_on != nullptr) {
      std::int64_t now = platform::steady_milliseconds();
      if (lane.asked_at < 0 || now - lane.asked_at >= ask_every_ms) {
        lane.asked_at = now;
        if (!(*job_.go_on)()) {
          fail(block, ECANCELED, at);
          return;
        }
      }
    }
    std::int64_t size = std::min(piece_size, end - at);
    int error = read(at, lane.buffer.get(), size);
    if (error != 0) {
      fail(block, error, at);
      return;
    }
    XXH3_128bits_update(lane.state, lane.buffer.get(), static_cast<std::size_t>(size));
  }
  job_.bytes_read += std::min(job_.block_size, length_ - start);
  XXH128_hash_t hash = XXH3_128bits_digest(lane.state);
  (*job_.digests)[static_cast<std::size_t>(block)] = {hash.low64, hash.high64};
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
