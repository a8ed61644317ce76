// The digests of a file's blocks, as both ends of a remote comparison take them: a block
// reads as the file does, 0 past its end, and a block that lies in a hole or past the end
// is the zero block without being read. The blocks of one request are read and digested
// by several lanes at once (the caller's thread and helper threads), each taking the next
// block not yet taken, so that reading and hashing go on side by side.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <xxhash.h>

#include "compare/remote_protocol.h"
#include "platform/thread.h"

namespace compare {

// Lanes a digester uses when not told: a few, as the processors allow, both ends of a
// comparison on one machine counted.
int default_digest_lanes();

class BlockDigester {
 public:
  // fd open for reading, length its length when it was opened; lanes: how many blocks are
  // digested at once (1: all on the caller's thread). Helper threads are started when a
  // request first needs them; where none can be had, the caller digests alone.
  BlockDigester(int fd, std::int64_t length, int lanes = default_digest_lanes());
  ~BlockDigester();
  BlockDigester(const BlockDigester&) = delete;
  BlockDigester& operator=(const BlockDigester&) = delete;

  struct Result {
    std::vector<remote::Digest> digests;
    int error = 0;  // errno of a failed read
    std::int64_t error_offset = -1;
    std::int64_t bytes_read = 0;
  };
  // count blocks of block_size (a level's size) from offset on, in their order. A failed
  // read ends the answer: the error and offset are those of the first block, in the file's
  // order, that could not be read (the digests before it are kept). go_on, when given, is
  // asked, from any lane, before the lane's first piece and then before a piece at least
  // every 10 ms: false stops there (error ECANCELED).
  Result digests(std::int64_t offset, std::int64_t block_size, std::int64_t count,
                 const std::function<bool()>& go_on = {});

  // Reads size bytes at offset into buffer, 0 past the end; 0 or the errno of a failure.
  // arrived, when given: the bytes that came, fewer than the length promised only where
  // the file has been cut since it was opened.
  int read(std::int64_t offset, unsigned char* buffer, std::int64_t size,
           std::int64_t* arrived = nullptr);

  std::int64_t length() const { return length_; }
  int fd() const { return fd_; }
  // The helper threads running now (for the tests).
  int helpers_running() const;

 private:
  // What one lane holds: a piece of the file between its read and its digest, the hash's
  // state, and the last answer about holes while its blocks lie inside it.
  struct Lane {
    std::unique_ptr<unsigned char[]> buffer;
    XXH3_state_t* state = nullptr;
    bool hole = false;
    std::int64_t extent_from = -1;
    std::int64_t extent_end = 0;
    std::int64_t asked_at = -1;  // when it last asked whether to go on, in this request
  };
  // The request being answered, shared by the lanes.
  struct Job {
    std::int64_t offset = 0;
    std::int64_t block_size = 0;
    std::int64_t count = 0;
    const std::function<bool()>* go_on = nullptr;
    std::vector<remote::Digest>* digests = nullptr;
    std::atomic<std::int64_t> next{0};
    // The first block that failed (count: none), and its error; blocks past it are left.
    std::atomic<std::int64_t> failed{0};
    int error = 0;
    std::int64_t error_offset = -1;
    std::atomic<std::int64_t> bytes_read{0};
  };
  struct Helper {
    BlockDigester* owner = nullptr;
    std::size_t lane = 0;
    std::int64_t seen = 0;  // the last job it was called to
    platform::Thread thread;
  };

  static void help(void* argument);
  void run_lane(std::size_t lane);
  void digest_block(Lane& lane, std::int64_t block);
  void fail(std::int64_t block, int error, std::int64_t offset);
  // Starts the helpers not started yet; false when none runs.
  bool start_helpers();

  int fd_;
  std::int64_t length_;
  std::vector<Lane> lanes_;
  Job job_;

  mutable std::mutex mutex_;
  std::condition_variable work_;  // a job to help with, or the end
  std::condition_variable done_;  // every helper has left the job
  std::vector<std::unique_ptr<Helper>> helpers_;
  bool helpers_tried_ = false;
  std::int64_t generation_ = 0;  // of the job the helpers are called to
  int helping_ = 0;              // helpers still on the job
  bool ending_ = false;
};

}  // namespace compare
