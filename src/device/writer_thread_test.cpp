#include "device/writer_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace device {
namespace {

// A pipe whose reading end is drained on a thread of the test.
class DrainedPipe {
 public:
  DrainedPipe() {
    EXPECT_EQ(::pipe(ends_), 0);
    reader_ = std::thread([this] {
      char buffer[1 << 16];
      for (ssize_t got; (got = ::read(ends_[0], buffer, sizeof buffer)) > 0;)
        received_.append(buffer, static_cast<std::size_t>(got));
    });
  }
  ~DrainedPipe() { received(); }
  int fd() const { return ends_[1]; }
  // Everything written, once the writing end is closed.
  const std::string& received() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
    if (reader_.joinable()) reader_.join();
    if (ends_[0] >= 0) ::close(ends_[0]);
    ends_[0] = -1;
    return received_;
  }

 private:
  int ends_[2] = {-1, -1};
  std::thread reader_;
  std::string received_;
};

TEST(WriterThreadTest, BytesGoOutInTheOrderWrittenWhateverTheSizeOfEachWrite) {
  DrainedPipe pipe;
  std::string expected;
  {
    DescriptorSink target(pipe.fd());
    WriterThreadSink sink(target, 4096);
    ASSERT_TRUE(sink.beside());
    // Block-sized writes, small ones, empty ones and writes too large to take whole.
    const std::size_t sizes[] = {4096, 1, 0, 4095, 10000, 4096, 4096, 4096, 7, 50000, 3};
    for (int round = 0; round < 20; ++round) {
      for (std::size_t size : sizes) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i)
          bytes += static_cast<char>('a' + (expected.size() + i) % 23);
        sink.write(bytes.data(), bytes.size());
        expected += bytes;
      }
    }
    sink.settle();
    EXPECT_FALSE(target.incomplete());
  }
  EXPECT_TRUE(pipe.received() == expected) << pipe.received().size() << " of " << expected.size();
}

TEST(WriterThreadTest, HandedOverBlocksGoOutInOrderAmongWritesAndComeBackNoSmaller) {
  DrainedPipe pipe;
  std::string expected;
  {
    DescriptorSink target(pipe.fd());
    WriterThreadSink sink(target, 4096);
    ASSERT_TRUE(sink.beside());
    // Blocks of the sink's size, smaller and larger ones (taken whole, copied or written
    // at once), some of their bytes unused, between plain writes.
    struct Case {
      std::size_t capacity;
      std::size_t size;
      bool as_write;
    };
    const Case cases[] = {{4096, 4096, false}, {4096, 10, false},   {100, 100, false},
                          {4096, 3000, true},  {9000, 9000, false}, {9000, 4000, false},
                          {4096, 0, false},    {50000, 7, true},    {4096, 4095, false}};
    std::string blocks[3];
    for (int round = 0; round < 30; ++round) {
      for (const Case& c : cases) {
        std::string& block = blocks[static_cast<std::size_t>(round) % 3];
        block.reserve(c.capacity);
        block.clear();
        for (std::size_t i = 0; i < c.size; ++i)
          block += static_cast<char>('a' + (expected.size() + i) % 23);
        expected += block;
        std::size_t capacity = block.capacity();
        if (c.as_write) {
          sink.write(block.data(), block.size());
        } else {
          sink.hand_over(block);
        }
        EXPECT_GE(block.capacity(), capacity);
      }
    }
    sink.settle();
    EXPECT_FALSE(target.incomplete());
  }
  EXPECT_TRUE(pipe.received() == expected) << pipe.received().size() << " of " << expected.size();
}

// The threads of this process, as the kernel lists them.
std::int64_t thread_count() {
  std::int64_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(WriterThreadTest, NoThreadIsStartedUntilBytesAreWritten) {
  DrainedPipe pipe;
  const std::int64_t before = thread_count();
  {
    DescriptorSink target(pipe.fd());
    WriterThreadSink sink(target, 4096);
    // A run that writes nothing (--quiet): empty writes, a settle, the end.
    sink.write("", 0);
    sink.settle();
    EXPECT_EQ(thread_count(), before);
    sink.write("abc", 3);
    sink.settle();
    EXPECT_EQ(thread_count(), before + 1);
  }
  EXPECT_EQ(pipe.received(), "abc");
}

TEST(WriterThreadTest, SettleReturnsOnceEverythingHasBeenWritten) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  DescriptorSink target(ends[1]);
  WriterThreadSink sink(target, 4096);
  std::string bytes(3000, 'q');
  for (int i = 0; i < 5; ++i)
    sink.write(bytes.data(), bytes.size());
  sink.settle();
  // Nothing is left for the thread: all of it is in the pipe already.
  char buffer[1 << 16];
  EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 15000);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(WriterThreadTest, AReaderGoneIsToldOnceAtTheNextWriteOrSettleAndTheRestDropped) {
  for (bool at_settle : {false, true}) {
    SCOPED_TRACE(at_settle ? "settle" : "write");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // As the program does: a closed pipe is a failed write, not a signal.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    DescriptorSink target(ends[1]);
    WriterThreadSink sink(target, 4096);
    std::string bytes(100, 'x');
    sink.write(bytes.data(), bytes.size());
    int thrown = 0;
    try {
      if (at_settle) {
        sink.settle();
      } else {
        // The first write's failure is met by one of the writes after it.
        for (int i = 0; i < 100; ++i) {
          sink.write(bytes.data(), bytes.size());
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    } catch (const ReaderGone&) {
      ++thrown;
    }
    EXPECT_EQ(thrown, 1);
    EXPECT_TRUE(target.incomplete());
    EXPECT_NO_THROW(sink.write(bytes.data(), bytes.size()));
    EXPECT_NO_THROW(sink.settle());
    ::sigaction(SIGPIPE, &before, nullptr);
    ::close(ends[1]);
  }
}

TEST(WriterThreadTest, AnotherFailureIsToldOnceOnTheErrorDescriptorAndWritingGoesOn) {
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  DrainedPipe errors;
  {
    DescriptorSink target(full, errors.fd());
    WriterThreadSink sink(target, 4096);
    std::string bytes(4096, 'x');
    for (int i = 0; i < 50; ++i)
      EXPECT_NO_THROW(sink.write(bytes.data(), bytes.size()));
    sink.settle();
    EXPECT_TRUE(target.incomplete());
  }
  ::close(full);
  EXPECT_EQ(errors.received(), "duoscan: the report is incomplete: No space left on device\n");
}

}  // namespace
}  // namespace device
