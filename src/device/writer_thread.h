// Output written beside the run: a thread of its own writes the blocks handed to it, in
// order, while the run goes on making the next ones. The run waits only when every block
// is still to be written, and where it must know that all has gone out (settle).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "device/output_sink.h"
#include "platform/thread.h"

namespace device {

class WriterThreadSink final : public OutputSink {
 public:
  // Blocks held besides the one the run is filling: one being written and one waiting
  // for it, so that the thread goes straight on from one block to the next while the run
  // keeps up, and never waits for the run to wake and hand it one.
  static constexpr std::size_t blocks = 2;

  // target: the descriptor written, and what a failure means, told on the run's side at
  // the next write or settle. block_size: the largest write taken whole; a larger one is
  // written on the run's own side after all before it. The thread and its blocks are had
  // at the first bytes written, so that a run that writes nothing pays for neither.
  // Without a thread, every write is the target's, as it comes.
  WriterThreadSink(DescriptorSink& target, std::size_t block_size);
  ~WriterThreadSink() override;
  WriterThreadSink(const WriterThreadSink&) = delete;
  WriterThreadSink& operator=(const WriterThreadSink&) = delete;

  void write(const char* data, std::size_t size) override;
  // Takes block itself, when a free block of this sink's is no smaller, and gives that
  // one back in its place.
  void hand_over(std::string& block) override;
  void settle() override;

  // Whether the writes go beside the run: false once no thread could be had.
  bool beside() const { return !alone_; }

 private:
  // Starts the thread at the first bytes written; false when the run writes alone.
  bool started();
  static void write_blocks(void* self);
  void write_blocks();
  // Tells the target what the writes since the last call met; the lock is not held.
  void tell_failures();
  // Queues size bytes at data: the caller's own block when one is given and the free
  // block is no smaller (the two are swapped), a copy otherwise; written on the run's own
  // side after all before them when no block of this sink's can hold them.
  void put(const char* data, std::size_t size, std::string* block);

  DescriptorSink& target_;
  std::size_t block_size_;
  // Each holds its bytes as its size; those queued are not touched by the run.
  std::string buffers_[blocks];

  std::mutex mutex_;
  std::condition_variable work_;  // a block to write, or the end
  std::condition_variable room_;  // a block written
  std::size_t first_ = 0;         // the block written next
  std::size_t queued_ = 0;
  bool ending_ = false;
  bool reader_gone_ = false;  // a write found the reader gone: the rest is dropped
  bool gone_told_ = false;
  int failure_ = 0;  // the first other failure not yet told

  bool alone_ = false;  // no thread could be had: the target takes every write
  platform::Thread thread_;
};

}  // namespace device
