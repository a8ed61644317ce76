// Output written beside the run: a thread of its own writes the blocks handed to it, in
// order, while the run goes on making the next ones. The run waits only when every block
// is still to be written, and where it must know that all has gone out (settle).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "device/output_sink.h"
#include "platform/thread.h"

namespace device {

class WriterThreadSink final : public OutputSink {
 public:
  // One block, written while the run fills its own buffer with the next: the two overlap,
  // and a second block would only hold more memory, since either the run makes its blocks
  // faster than they go out (and waits whatever the depth) or it never waits.
  static constexpr std::size_t blocks = 1;

  // target: the descriptor written, and what a failure means, told on the run's side at
  // the next write or settle. block_size: the largest write taken whole; a larger one is
  // written on the run's own side after all before it. Without a thread or memory for the
  // blocks, every write is the target's, as it comes.
  WriterThreadSink(DescriptorSink& target, std::size_t block_size);
  ~WriterThreadSink() override;
  WriterThreadSink(const WriterThreadSink&) = delete;
  WriterThreadSink& operator=(const WriterThreadSink&) = delete;

  void write(const char* data, std::size_t size) override;
  void settle() override;

  // Whether the writes go beside the run (a thread and its blocks were had).
  bool beside() const { return thread_.running(); }

 private:
  static void write_blocks(void* self);
  void write_blocks();
  // Tells the target what the writes since the last call met; the lock is not held.
  void tell_failures();

  DescriptorSink& target_;
  std::size_t block_size_;
  char* buffers_[blocks] = {};
  std::size_t sizes_[blocks] = {};

  std::mutex mutex_;
  std::condition_variable work_;  // a block to write, or the end
  std::condition_variable room_;  // a block written
  std::size_t first_ = 0;         // the block written next
  std::size_t queued_ = 0;
  bool ending_ = false;
  bool reader_gone_ = false;  // a write found the reader gone: the rest is dropped
  bool gone_told_ = false;
  int failure_ = 0;  // the first other failure not yet told

  platform::Thread thread_;
};

}  // namespace device
