#include "device/writer_thread.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/output.h"

namespace device {

WriterThreadSink::WriterThreadSink(DescriptorSink& target, std::size_t block_size)
    : target_(target), block_size_(block_size) {
  // malloc rather than new: a buffer that cannot be had means writing as before, never the
  // report of a failed allocation.
  for (char*& buffer : buffers_) {
    buffer = static_cast<char*>(std::malloc(block_size));
    if (buffer == nullptr) return;
  }
  thread_.start(write_blocks, this);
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
  for (char* buffer : buffers_)
    std::free(buffer);
}

void WriterThreadSink::write_blocks(void* self) {
  static_cast<WriterThreadSink*>(self)->write_blocks();
}

void WriterThreadSink::write_blocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return queued_ > 0 || ending_; });
    if (queued_ == 0) return;
    std::size_t block = first_;
    bool drop = reader_gone_;
    lock.unlock();
    int error = drop ? 0 : platform::write_all(target_.fd(), buffers_[block], sizes_[block]);
    lock.lock();
    if (error == EPIPE) {
      reader_gone_ = true;
    } else if (error != 0 && failure_ == 0) {
      failure_ = error;
    }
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
  if (failure != 0) target_.written(failure);
  if (gone) target_.written(EPIPE);
}

void WriterThreadSink::write(const char* data, std::size_t size) {
  if (!thread_.running()) {
    target_.write(data, size);
    return;
  }
  if (size > block_size_) {
    settle();
    target_.write(data, size);
    return;
  }
  tell_failures();
  if (target_.reader_gone() || size == 0) return;
  std::size_t block = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_ < blocks; });
    // The writer takes blocks from the front: the one past the queue is left alone.
    block = (first_ + queued_) % blocks;
  }
  std::memcpy(buffers_[block], data, size);
  sizes_[block] = size;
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
