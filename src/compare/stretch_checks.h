// Checks beside the scan: threads that each read one stretch of both files and compare it
// where they read it, so that the scan passes over the stretches found equal without
// reading them, and no byte has to travel from one processor's cache to another's.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/thread.h"

namespace compare {

class FileLayer;

class StretchChecks {
 public:
  static constexpr std::size_t stretch_size = std::size_t{64} * 1024;
  // How many stretches the checks may lie ahead of the one the scan is in.
  static constexpr std::int64_t slots = 16;
  static constexpr int thread_count = 2;
  // A read of a check that takes this long stops the checks until resume().
  static constexpr std::int64_t slow_read_ms = 3;
  // This many stretches in a row that no thread began in time make the scan leave the
  // checks alone for the next stretches_of_rest stretches: a thread that gets no processor
  // of its own only adds work.
  static constexpr int misses_before_rest = 4;
  static constexpr std::int64_t stretches_of_rest = 64;

  struct File {
    int fd = -1;
    std::int64_t skip = 0;  // the file's offset of the scan's offset 0
  };
  // A check of a stretch in memory ends within tens of microseconds, and a thread that
  // waits for work takes it within as long; waking a sleeping thread costs about as long
  // again, or more. So the scan looks for the step it waits for this long before it sleeps
  // or takes the stretch back.
  static constexpr std::chrono::microseconds default_patience{200};

  // The stretches start at origin and follow each other. The layer must take reads from
  // other threads. A read of a check that takes slow_ms or longer is slow.
  StretchChecks(FileLayer& layer, File file1, File file2, std::int64_t origin,
                std::chrono::microseconds patience = default_patience,
                std::int64_t slow_ms = slow_read_ms);
  // Waits for the checks under way, then ends the threads.
  ~StretchChecks();
  StretchChecks(const StretchChecks&) = delete;
  StretchChecks& operator=(const StretchChecks&) = delete;

  // Whether a thread could be had.
  bool running() const { return started_ > 0; }

  // The scan is at offset, and the stretches that end at limit or before may be checked.
  // Returns where the run of stretches found equal in both files from offset on ends, at
  // least a window of window_bytes past offset where it can; offset when the stretch of
  // offset is not known equal. A check of it under way is waited for; one not yet begun is
  // taken back, never made, and the stretch is the scan's to read.
  std::int64_t equal_end(std::int64_t offset, std::int64_t limit, std::int64_t window_bytes);

  // What the checks found or are finding is dropped: the files may have changed.
  void forget();

  // Whether a read of a check was slow: no checks are begun until resume().
  bool slow() const { return slow_.load(std::memory_order_relaxed); }
  void resume();

 private:
  enum State : int { none, checking, same, differs, taken_back };
  struct Slot {
    std::atomic<int> state{none};
    std::int64_t index = -1;
  };
  static void serve(void* self);
  void serve();
  bool work_waits() const;
  // What the check of stretch index found: same or differs; checking when it is under way
  // and the scan does not wait; taken_back when no thread began it (in time, if the scan
  // waits); none when it is not held.
  int check_of(std::unique_lock<std::mutex>& lock, std::int64_t index, bool wait);
  // Counts stretch index among the misses in a row, once.
  void missed(std::int64_t index);
  // Reads stretch index of both files into the buffers and compares them.
  bool check(std::int64_t index, unsigned char* buffer1, unsigned char* buffer2);
  Slot& slot(std::int64_t index) { return slots_[static_cast<std::size_t>(index % slots)]; }

  FileLayer& layer_;
  File files_[2];
  std::int64_t origin_;
  std::chrono::microseconds patience_;
  std::int64_t slow_ms_;
  std::mutex mutex_;
  std::condition_variable work_;  // threads wait for a stretch to check
  std::condition_variable done_;  // the scan waits for a check
  Slot slots_[slots];
  // Under the mutex: the next stretch a thread takes, the first the scan still wants, and
  // the first past those that may be checked.
  std::atomic<std::int64_t> next_{0};  // read without the mutex while the scan looks for it
  std::int64_t base_ = 0;
  std::int64_t limit_ = 0;
  std::uint64_t generation_ = 0;
  bool ending_ = false;
  int threads_waiting_ = 0;
  bool scan_waits_ = false;
  // The scan's own.
  int misses_ = 0;
  bool waits_ = true;            // the stretch the scan was in last was found equal
  std::int64_t missed_at_ = -1;  // the stretch counted last among the misses
  std::int64_t rest_until_ = -1;
  std::atomic<bool> slow_{false};
  struct Free {
    void operator()(unsigned char* buffer) const;
  };
  using Buffer = std::unique_ptr<unsigned char[], Free>;
  std::array<Buffer, 2> buffers_[thread_count];  // each thread's, one for each file
  int serving_ = 0;                              // threads that took their buffers
  platform::Thread threads_[thread_count];
  int started_ = 0;
};

}  // namespace compare
