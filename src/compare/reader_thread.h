// A reader beside the scan: one read at a time made on a thread of its own, so that the
// next stretch of a file comes in while the scan compares the one before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/file.h"
#include "platform/thread.h"

namespace compare {

class FileLayer;

class ReaderThread {
 public:
  explicit ReaderThread(FileLayer& layer) : layer_(layer) {}
  // Waits for a read under way, then ends the thread.
  ~ReaderThread();
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  // Starts reading size bytes of fd at offset into buffer, which is the thread's until
  // wait() returns. False when no thread can be had: nothing was started.
  bool start(int fd, std::int64_t offset, unsigned char* buffer, std::size_t size);
  // Whether a read was started and not yet waited for.
  bool started() const { return state_.load(std::memory_order_relaxed) != idle; }
  // Whether the read started last has been made: wait() then returns at once.
  bool ready() const { return state_.load(std::memory_order_acquire) == done; }
  // The result of the read started last, once it has been made.
  platform::ReadResult wait();

 private:
  enum State : int { idle, asked, done, ending };
  static void serve(void* self);
  void serve();
  // Sleeps until the state is no longer old; returns it.
  int changed_from(int old);
  void set_state(int state);

  FileLayer& layer_;
  platform::Thread thread_;
  std::atomic<int> state_{idle};
  std::mutex mutex_;
  std::condition_variable changed_;
  int fd_ = -1;
  std::int64_t offset_ = 0;
  unsigned char* buffer_ = nullptr;
  std::size_t size_ = 0;
  platform::ReadResult result_{};
};

}  // namespace compare
