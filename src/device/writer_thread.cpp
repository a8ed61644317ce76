/*
 * Hands blocks of bytes from the run to a writer thread through a ring of buffers under one mutex.
 * put fills the buffer just past the queue, raises queued_ and wakes the thread; the thread writes
 * the front buffer with the lock released, then advances first_ and lowers queued_. Errors met on
 * the thread are only stored there, and tell_failures passes them to the target on the run's side.
 */
#include "device/writer_thread.h"

#include <cerrno>
#include <new>
#include <utility>

#include "platform/output.h"

namespace device {

WriterThreadSink::WriterThreadSink(DescriptorSink& target, std::size_t block_size)
    : target_(target), block_size_(block_size) {}

bool WriterThreadSink::started() {
  if (thread_.running()) return true;
  if (alone_) return false;
  // Without memory for the blocks the run writes alone, as without a thread: this may be
  // the last write of a run that is ending for want of memory.
  try {
    for (std::string& buffer : buffers_)
      buffer.reserve(block_size_);
  } catch (const std::bad_alloc&) {
    alone_ = true;
  }
  if (alone_ || !thread_.start(write_blocks, this)) {
    alone_ = true;
    // Swapping with an empty string gives back what an earlier reserve got before a later one
    // failed.
    for (std::string& buffer : buffers_)
      std::string().swap(buffer);
  }
  return thread_.running();
}

WriterThreadSink::~WriterThreadSink() {
  if (thread_.running()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
}

void WriterThreadSink::write_blocks(void* self) {
  static_cast<WriterThreadSink*>(self)->write_blocks();
}

void WriterThreadSink::write_blocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return queued_ > 0 || ending_; });
    // The wait ends with nothing queued only when ending_ is set, so blocks still queued at
    // destruction are written before the thread returns.
    if (queued_ == 0) return;
    const std::string& buffer = buffers_[first_];
    bool drop = reader_gone_;
    lock.unlock();
    int error = drop ? 0 : platform::write_all(target_.fd(), buffer.data(), buffer.size());
    lock.lock();
    if (error == EPIPE) {
      reader_gone_ = true;
    } else if (error != 0 && failure_ == 0) {
      failure_ = error;
    }
    // Moved on only after the write: until then the block counts as queued, and put cannot choose
    // it.
    first_ = (first_ + 1) % blocks;
    --queued_;
    room_.notify_one();
  }
}

void WriterThreadSink::tell_failures() {
  int failure = 0;
  bool gone = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure = std::exchange(failure_, 0);
    gone = reader_gone_ && !gone_told_;
    if (gone) gone_told_ = true;
  }
  // Called with the lock released, since telling the target may throw, as it does for a reader
  // gone.
  if (failure != 0) target_.written(failure);
  if (gone) target_.written(EPIPE);
}

void WriterThreadSink::write(const char* data, std::size_t size) {
  put(data, size, nullptr);
}

void WriterThreadSink::hand_over(std::string& block) {
  put(block.data(), block.size(), &block);
}

void WriterThreadSink::put(const char* data, std::size_t size, std::string* block) {
  // No thread for an empty write: a run that writes nothing starts none.
  if (size == 0 && !thread_.running()) return;
  if (!started()) {
    target_.write(data, size);
    return;
  }
  tell_failures();
  if (target_.reader_gone() || size == 0) return;
  std::size_t free = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_ < blocks; });
    // The writer takes blocks from the front: the one past the queue is left alone.
    free = (first_ + queued_) % blocks;
  }
  std::string& buffer = buffers_[free];
  if (block != nullptr && buffer.capacity() >= block->capacity()) {
    buffer.swap(*block);
  } else if (size <= block_size_ && size <= buffer.capacity()) {
    buffer.assign(data, size);
  } else {
    // Everything queued must be out before this direct write, or the bytes would change order.
    settle();
    target_.write(data, size);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++queued_;
  }
  work_.notify_one();
}

void WriterThreadSink::settle() {
  if (!thread_.running()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_ == 0; });
  }
  tell_failures();
}

}  // namespace device
