#include "compare/stream_window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "compare/file_access.h"
#include "compare/memory_files_test_support.h"
#include "compare/scan_outcome_test_support.h"
#include "platform/verify.h"

namespace compare {
namespace {

using platform::OpenAs;

// A stream "s" of these bytes, each read giving at most chunk of them.
struct PipedBytes {
  PipedBytes(const std::string& bytes, std::size_t chunk) {
    layer.files = {{"s", bytes}};
    layer.pipes = {"s"};
    layer.stream_chunk = chunk;
    platform::OpenResult opened = layer.open("s", OpenAs::file_or_stream);
    EXPECT_TRUE(opened.stream);
    fd = opened.fd;
  }
  MemoryFileLayer layer;
  int fd = -1;
};

std::string window_text(const StreamWindow::Window& window) {
  return window.bytes == nullptr
             ? std::string("(failed)")
             : std::string(reinterpret_cast<const char*>(window.bytes), window_size);
}

// What a file's window at offset holds: its bytes from there, 0 past its end.
std::string expected_window(const std::string& bytes, std::int64_t offset) {
  std::string window(window_size, '\0');
  for (std::size_t i = 0; i < window_size; ++i) {
    std::size_t at = static_cast<std::size_t>(offset) + i;
    if (at < bytes.size()) window[i] = bytes[at];
  }
  return window;
}

// Windows taken front to back, in the steps the scan takes and in skips, hold what reads at
// an offset would give, however little each read brings.
TEST(StreamWindowTest, WindowsHoldTheBytesAtTheirOffsets) {
  const std::string bytes = varied_bytes(300000);
  const std::vector<std::int64_t> offsets = {0,      100,    100,    600,    10600,
                                             20600,  25600,  26600,  27100,  90000,
                                             217000, 289999, 295000, 300000, 400000};
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{999}, std::size_t{10000}, std::size_t{65536}, std::size_t{0}}) {
    PipedBytes piped(bytes, chunk);
    StreamWindow stream(window_size);
    for (std::int64_t offset : offsets) {
      StreamWindow::Window window = stream.window_at(piped.layer, piped.fd, offset);
      ASSERT_EQ(window_text(window), expected_window(bytes, offset))
          << "offset " << offset << ", chunk " << chunk;
    }
    EXPECT_TRUE(stream.ended());
    EXPECT_EQ(stream.length(), 300000);
  }
}

// A window waits for no byte beyond it: a reader that has what it needs asks for no more,
// as a read of a pipe that has nothing waiting would block.
TEST(StreamWindowTest, ReadsNoMoreThanTheWindowNeeds) {
  PipedBytes piped(varied_bytes(50000), 1000);
  StreamWindow stream(window_size);
  ASSERT_NE(stream.window_at(piped.layer, piped.fd, 0).bytes, nullptr);
  EXPECT_EQ(piped.layer.stream_reads.size(), 10u);
  // The next window, 100 bytes on, needs 100 bytes more: one read.
  ASSERT_NE(stream.window_at(piped.layer, piped.fd, 100).bytes, nullptr);
  EXPECT_EQ(piped.layer.stream_reads.size(), 11u);
  EXPECT_FALSE(stream.ended());
}

TEST(StreamWindowTest, TheLengthIsKnownAtTheEnd) {
  PipedBytes piped(varied_bytes(15000), 0);
  StreamWindow stream(window_size);
  ASSERT_NE(stream.window_at(piped.layer, piped.fd, 0).bytes, nullptr);
  EXPECT_FALSE(stream.ended());
  ASSERT_NE(stream.window_at(piped.layer, piped.fd, 10000).bytes, nullptr);
  EXPECT_TRUE(stream.ended());
  EXPECT_EQ(stream.length(), 15000);
}

TEST(StreamWindowTest, AnEmptyStreamEndsAtZero) {
  PipedBytes piped("", 0);
  StreamWindow stream(window_size);
  EXPECT_EQ(window_text(stream.window_at(piped.layer, piped.fd, 0)),
            std::string(window_size, '\0'));
  EXPECT_EQ(stream.length(), 0);
}

// A read that fails is told with the offset it would have read at, in a skip too.
TEST(StreamWindowTest, AFailedReadIsToldWithItsOffset) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      // (the window's offset, the offset the failing third read begins at)
      {0, 2000},
      {25000, 2000},
  };
  for (const auto& [offset, failing_at] : cases) {
    PipedBytes piped(varied_bytes(50000), 1000);
    piped.layer.read_error = EIO;
    piped.layer.failing_read = 3;
    StreamWindow stream(window_size);
    StreamWindow::Window window = stream.window_at(piped.layer, piped.fd, offset);
    EXPECT_EQ(window.bytes, nullptr);
    EXPECT_EQ(window.error, EIO);
    EXPECT_EQ(window.error_offset, failing_at);
  }
}

TEST(StreamWindowTest, AWindowBeforeTheLastFailsACheck) {
  PipedBytes piped(varied_bytes(50000), 0);
  StreamWindow stream(window_size);
  ASSERT_NE(stream.window_at(piped.layer, piped.fd, 5000).bytes, nullptr);
  EXPECT_THROW(stream.window_at(piped.layer, piped.fd, 4999), platform::CheckFailure);
}

// A scan of streams writes what a scan of the same bytes as files writes, and ends in the
// same way: the ends of the streams, learned as they come, end the range where the lengths
// of the files would. (A start past the end of a stream is the exception: the bytes before
// the start were dropped unread, so the offset where the stream ended is not compared; the
// run tells the end of file apart.)
TEST(StreamScanTest, StreamsScanAsFilesDo) {
  struct Case {
    const char* name;
    std::size_t length1;
    std::size_t length2;
    std::vector<std::int64_t> differences;  // offsets of b that differ
    std::int64_t start;
    std::int64_t end;
  };
  const Case cases[] = {
      {"equal", 70000, 70000, {}, 0, std::numeric_limits<std::int64_t>::max()},
      {"differences at window edges",
       70000,
       70000,
       {0, 99, 9999, 10000, 69999},
       0,
       std::numeric_limits<std::int64_t>::max()},
      {"b longer", 30000, 45000, {16383, 29999}, 0, std::numeric_limits<std::int64_t>::max()},
      {"a longer", 45000, 30000, {16384, 25000}, 0, std::numeric_limits<std::int64_t>::max()},
      {"a shorter by a window", 20000, 30000, {}, 0, std::numeric_limits<std::int64_t>::max()},
      {"a range inside", 70000, 70000, {16380, 16384, 16390, 41000}, 16300, 16389},
      {"a start at the end", 3000, 5000, {}, 3000, std::numeric_limits<std::int64_t>::max()},
      {"empty", 0, 10, {}, 0, std::numeric_limits<std::int64_t>::max()},
  };
  const std::pair<OpenAs, OpenAs> ways[] = {{OpenAs::stream, OpenAs::file},
                                            {OpenAs::file, OpenAs::stream},
                                            {OpenAs::stream, OpenAs::stream}};
  for (const Case& c : cases) {
    MemoryFileLayer layer;
    std::string b = varied_bytes(c.length2);
    for (std::int64_t at : c.differences)
      b[static_cast<std::size_t>(at)] ^= 0x20;
    layer.files = {{"a", varied_bytes(c.length1)}, {"b", b}};
    Outcome as_files = scan_outcome(layer, ReadAhead::default_size, c.start, c.end, {}, false);
    for (const auto& [as1, as2] : ways) {
      for (std::size_t chunk : {std::size_t{0}, std::size_t{777}}) {
        layer.stream_chunk = chunk;
        EXPECT_EQ(scan_outcome(layer, ReadAhead::default_size, c.start, c.end, {}, false, as1, as2),
                  as_files)
            << c.name << ", " << static_cast<int>(as1) << static_cast<int>(as2) << ", chunk "
            << chunk;
      }
    }
  }
}

}  // namespace
}  // namespace compare
