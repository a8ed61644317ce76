#include "compare/reader_thread.h"

#include "compare/file_access.h"

namespace compare {

namespace {

// After a read the next is asked for within tens of microseconds, while the scan compares
// what the last one brought; waking a sleeping thread costs about as long again. So the
// thread looks for it this many times before it sleeps: plain loads, no pause instruction,
// which a virtual machine may take for a spinning lock and trap.
constexpr int looks_before_sleep = 40000;

}  // namespace

int ReaderThread::changed_from(int old) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return state_.load(std::memory_order_acquire) != old; });
  return state_.load(std::memory_order_acquire);
}

void ReaderThread::set_state(int state) {
  {
    // Under the lock, so that a side about to sleep sees it or is woken by it.
    std::lock_guard<std::mutex> lock(mutex_);
    state_.store(state, std::memory_order_release);
  }
  changed_.notify_one();
}

ReaderThread::~ReaderThread() {
  if (!thread_.running()) return;
  if (started()) wait();
  set_state(ending);
  thread_.join();
}

void ReaderThread::serve(void* self) {
  static_cast<ReaderThread*>(self)->serve();
}

void ReaderThread::serve() {
  for (;;) {
    int state = state_.load(std::memory_order_acquire);
    // Waits while there is nothing to read: no read asked, or the last one not yet taken.
    for (int look = 0; look < looks_before_sleep && (state == idle || state == done); ++look)
      state = state_.load(std::memory_order_acquire);
    while (state == idle || state == done)
      state = changed_from(state);
    if (state == ending) return;
    result_ = layer_.read_at(fd_, offset_, buffer_, size_);
    set_state(done);
  }
}

bool ReaderThread::start(int fd, std::int64_t offset, unsigned char* buffer, std::size_t size) {
  if (started()) return false;
  if (!thread_.running() && !thread_.start(serve, this)) return false;
  fd_ = fd;
  offset_ = offset;
  buffer_ = buffer;
  size_ = size;
  set_state(asked);
  return true;
}

platform::ReadResult ReaderThread::wait() {
  for (int state = state_.load(std::memory_order_acquire); state != done;)
    state = changed_from(state);
  // Nobody waits for idle: the thread sleeps on done as well.
  state_.store(idle, std::memory_order_relaxed);
  return result_;
}

}  // namespace compare
