#include "compare/stretch_checks.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "compare/file_access.h"
#include "platform/clock.h"

namespace compare {

namespace {

// Loads between two looks at the clock.
constexpr int looks_per_clock = 64;

// Looks at value until done(value) or a while has passed; returns done(value). Plain loads,
// no pause instruction, which a virtual machine may take for a spinning lock and trap.
template <class Value, class Done>
bool look_a_while(const std::atomic<Value>& value, std::chrono::microseconds a_while, Done done) {
  if (done(value.load(std::memory_order_acquire))) return true;
  auto until = std::chrono::steady_clock::now() + a_while;
  for (;;) {
    for (int look = 0; look < looks_per_clock; ++look) {
      if (done(value.load(std::memory_order_acquire))) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

}  // namespace

void StretchChecks::Free::operator()(unsigned char* buffer) const {
  std::free(buffer);
}

StretchChecks::StretchChecks(FileLayer& layer, File file1, File file2, std::int64_t origin,
                             std::chrono::microseconds patience, std::int64_t slow_ms)
    : layer_(layer), files_{file1, file2}, origin_(origin), patience_(patience), slow_ms_(slow_ms) {
  for (int i = 0; i < thread_count; ++i) {
    // Made here rather than on the thread, whose first allocation would make an arena of
    // its own; at a page, as the kernel copies fastest into such a buffer.
    for (Buffer& buffer : buffers_[i])
      buffer.reset(static_cast<unsigned char*>(std::aligned_alloc(4096, stretch_size)));
    if (!buffers_[i][0] || !buffers_[i][1] || !threads_[i].start(serve, this)) break;
    ++started_;
  }
}

StretchChecks::~StretchChecks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (int i = 0; i < started_; ++i)
    threads_[i].join();
}

void StretchChecks::serve(void* self) {
  static_cast<StretchChecks*>(self)->serve();
}

bool StretchChecks::work_waits() const {
  std::int64_t next = next_.load(std::memory_order_relaxed);
  return slow() || next >= limit_ || next >= base_ + slots;
}

void StretchChecks::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The threads start one after the other, each taking the next buffers.
  std::array<Buffer, 2>& buffers = buffers_[serving_++];
  for (;;) {
    while (!ending_ && work_waits()) {
      ++threads_waiting_;
      work_.wait(lock);
      --threads_waiting_;
    }
    if (ending_) return;
    std::int64_t index = next_.load(std::memory_order_relaxed);
    next_.store(index + 1, std::memory_order_release);
    Slot& held = slot(index);
    held.index = index;
    held.state.store(checking, std::memory_order_relaxed);
    std::uint64_t generation = generation_;
    lock.unlock();
    bool equal = check(index, buffers[0].get(), buffers[1].get());
    lock.lock();
    // A check begun before forget() may have read the files as they were: it is dropped.
    if (held.index == index && generation == generation_)
      held.state.store(equal ? same : differs, std::memory_order_release);
    if (scan_waits_) done_.notify_all();
  }
}

bool StretchChecks::check(std::int64_t index, unsigned char* buffer1, unsigned char* buffer2) {
  std::int64_t offset = origin_ + index * static_cast<std::int64_t>(stretch_size);
  unsigned char* buffers[2] = {buffer1, buffer2};
  for (std::size_t side = 0; side < 2; ++side) {
    std::int64_t began_ms = platform::steady_milliseconds();
    platform::ReadResult result =
        layer_.read_at(files_[side].fd, files_[side].skip + offset, buffers[side], stretch_size);
    // A slow device's reads are left to the scan, whose reads the kernel's own read-ahead
    // already serves, so that a slow run keeps its pace.
    if (platform::steady_milliseconds() - began_ms >= slow_ms_)
      slow_.store(true, std::memory_order_relaxed);
    // A failed or short read (an error, a file cut meanwhile) is the scan's to make again:
    // it tells what it means at the offset where it matters.
    if (result.error != 0 || result.count != stretch_size) return false;
  }
  return std::memcmp(buffer1, buffer2, stretch_size) == 0;
}

void StretchChecks::missed(std::int64_t index) {
  if (index == missed_at_) return;
  missed_at_ = index;
  if (++misses_ < misses_before_rest) return;
  misses_ = 0;
  rest_until_ = index + 1 + stretches_of_rest;
}

int StretchChecks::check_of(std::unique_lock<std::mutex>& lock, std::int64_t index, bool wait) {
  if (index >= next_.load(std::memory_order_relaxed)) {
    // Not begun yet: a thread that is about to take it is given the time to, unless the
    // checks have stopped for a slow read.
    if (threads_waiting_ > 0) work_.notify_all();
    bool begun = false;
    if (wait && !slow()) {
      lock.unlock();
      begun = look_a_while(next_, patience_, [&](std::int64_t next) { return next > index; });
      lock.lock();
    }
    if (!begun && index >= next_.load(std::memory_order_relaxed)) {
      // Taken back: the scan reads it, once.
      next_.store(index + 1, std::memory_order_relaxed);
      return taken_back;
    }
  }
  Slot& held = slot(index);
  if (held.index != index) return none;
  if (held.state.load(std::memory_order_acquire) == checking) {
    if (!wait) return checking;
    lock.unlock();
    look_a_while(held.state, patience_, [](int state) { return state != checking; });
    lock.lock();
    while (held.index == index && held.state.load(std::memory_order_acquire) == checking) {
      scan_waits_ = true;
      done_.wait(lock);
      scan_waits_ = false;
    }
  }
  if (held.index != index) return none;
  return held.state.load(std::memory_order_acquire);
}

std::int64_t StretchChecks::equal_end(std::int64_t offset, std::int64_t limit,
                                      std::int64_t window_bytes) {
  if (offset < origin_ || started_ == 0) return offset;
  const auto size = static_cast<std::int64_t>(stretch_size);
  std::int64_t index = (offset - origin_) / size;
  // The stretches below last end at limit or before.
  std::int64_t last = limit > origin_ ? (limit - origin_) / size : 0;
  std::unique_lock<std::mutex> lock(mutex_);
  if (index < base_) return offset;
  base_ = index;
  // The stretches the scan is past and no thread began are never begun.
  if (next_.load(std::memory_order_relaxed) < base_) next_.store(base_, std::memory_order_relaxed);
  const bool resting = index < rest_until_;
  limit_ = resting ? base_ : last;
  // Threads that wait for room are woken once half the slots are free, not at each step of
  // the scan: each wake costs the scan a system call.
  std::int64_t next = next_.load(std::memory_order_relaxed);
  if (threads_waiting_ > 0 && !slow() && next < limit_ && next - base_ <= slots / 2)
    work_.notify_all();
  if (resting) return offset;
  std::int64_t end = offset;
  for (std::int64_t at = index; at < last; ++at) {
    // Past a window from offset only what is known already: the scan does not wait for it.
    if (end - offset >= window_bytes &&
        (at >= next_.load(std::memory_order_relaxed) || slot(at).index != at ||
         slot(at).state.load(std::memory_order_acquire) != same))
      break;
    // Where the files have just differed, the scan reads on rather than wait: a stretch
    // checked beside is then as likely to differ, and the scan to read it all the same.
    int state = check_of(lock, at, waits_);
    if (at == index) {
      if (state == same || state == differs) waits_ = state == same;
      // A stretch a thread did not begin in time although the scan waited.
      if (state == taken_back && waits_) missed(at);
      if (state == same) misses_ = 0;
    }
    if (state != same) break;
    end = origin_ + (at + 1) * size;
  }
  return end;
}

void StretchChecks::forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  for (Slot& held : slots_) {
    held.index = -1;
    held.state.store(none, std::memory_order_relaxed);
  }
  next_.store(base_, std::memory_order_relaxed);
  if (threads_waiting_ > 0) work_.notify_all();
}

void StretchChecks::resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  slow_.store(false, std::memory_order_relaxed);
  if (threads_waiting_ > 0) work_.notify_all();
}

}  // namespace compare
