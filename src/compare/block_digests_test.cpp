#include "compare/block_digests.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace compare {
namespace {

constexpr std::int64_t first = remote::level_sizes[0];
constexpr std::int64_t second = remote::level_sizes[1];
constexpr std::int64_t small = remote::level_sizes[2];

std::vector<unsigned char> random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = random();
    for (std::size_t k = i; k < std::min(size, i + 8); ++k, word >>= 8)
      bytes[k] = static_cast<unsigned char>(word);
  }
  return bytes;
}

// XXH3-128 of size bytes of data from offset on, zeros past its end.
remote::Digest expected_digest(const std::vector<unsigned char>& data, std::int64_t offset,
                               std::int64_t size) {
  std::vector<unsigned char> block(static_cast<std::size_t>(size), 0);
  auto length = static_cast<std::int64_t>(data.size());
  for (std::int64_t i = 0; i < size && offset + i < length; ++i)
    block[static_cast<std::size_t>(i)] = data[static_cast<std::size_t>(offset + i)];
  XXH128_hash_t hash = XXH3_128bits(block.data(), block.size());
  return {hash.low64, hash.high64};
}

// Two first-level blocks and a part of one more (three second-level blocks and 1234 bytes)
// of random data, with a hole of four second-level blocks in the second first-level block.
class DigestedFile : public ::testing::Test {
 protected:
  static constexpr std::int64_t hole_start = first + 2 * second;
  static constexpr std::int64_t hole_end = first + 6 * second;
  static constexpr std::int64_t length = 2 * first + 3 * second + 1234;

  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/digests-XXXXXX";
    fd_ = ::mkstemp(path_.data());
    ASSERT_GE(fd_, 0);
    data_ = random_bytes(static_cast<std::size_t>(length), 23);
    std::fill(data_.begin() + hole_start, data_.begin() + hole_end, 0);
    write(0, hole_start);
    write(hole_end, length);
  }
  void TearDown() override {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  void write(std::int64_t from, std::int64_t to) {
    ASSERT_EQ(::pwrite(fd_, data_.data() + from, static_cast<std::size_t>(to - from), from),
              to - from);
  }

  std::string path_;
  int fd_ = -1;
  std::vector<unsigned char> data_;
};

TEST_F(DigestedFile, DigestsComeInTheOrderOfTheBlocksWhateverLaneTookThem) {
  struct Case {
    const char* name;
    int lanes;
    std::int64_t offset;
    std::int64_t block_size;
    std::int64_t count;
  };
  const Case cases[] = {
      // The third block ends inside the file, the fourth lies past its end.
      {"first level, to past the end", 4, 0, first, 4},
      {"first level, on the caller's thread alone", 1, 0, first, 4},
      {"a start that is no block's", 3, 1000, first, 3},
      {"second level, the hole among them", 4, first, second, 32},
      {"more lanes than blocks, across the hole", 8, first - 2 * second, second, 10},
      {"small blocks, to the end of the file and past it", 4, length - 5 * small - 7, small, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockDigester digester(fd_, length, c.lanes);
    // Twice: the second request is taken by lanes that have answered one already.
    for (int round = 0; round < 2; ++round) {
      BlockDigester::Result result = digester.digests(c.offset, c.block_size, c.count);
      EXPECT_EQ(result.error, 0);
      ASSERT_EQ(result.digests.size(), static_cast<std::size_t>(c.count));
      for (std::int64_t i = 0; i < c.count; ++i) {
        EXPECT_EQ(result.digests[static_cast<std::size_t>(i)],
                  expected_digest(data_, c.offset + i * c.block_size, c.block_size))
            << "block " << i;
      }
    }
    if (c.lanes > 1 && c.count * c.block_size > first) {
      EXPECT_GT(digester.helpers_running(), 0) << "digested on one thread: no order was shown";
    }
  }
}

TEST_F(DigestedFile, EachByteOfDataIsCountedOnce) {
  // Blocks past the end count nothing, the last one only what the file holds.
  BlockDigester digester(fd_, length, 4);
  EXPECT_EQ(digester.digests(0, first, 5).bytes_read, length);
  EXPECT_EQ(digester.digests(1000, first, 3).bytes_read, length - 1000);
}

TEST_F(DigestedFile, ALaneToldToStopEndsTheAnswer) {
  for (int lanes : {1, 4}) {
    SCOPED_TRACE(lanes);
    BlockDigester digester(fd_, length, lanes);
    std::atomic<int> asked{0};
    BlockDigester::Result result = digester.digests(0, first, 3, [&asked] { return asked++ < 0; });
    EXPECT_EQ(result.error, ECANCELED);
    EXPECT_EQ(result.error_offset, 0);
    EXPECT_TRUE(result.digests.empty());
  }
}

// This process's own memory read as a file (/proc/self/mem, offsets are addresses): a page
// given back reads as an I/O error, at exactly that page.
class MemoryAsFile : public ::testing::Test {
 protected:
  static constexpr std::int64_t size = 8 * first;

  void SetUp() override {
    fd_ = ::open("/proc/self/mem", O_RDONLY);
    if (fd_ < 0) GTEST_SKIP() << "no /proc/self/mem";
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    region_ = static_cast<unsigned char*>(mapped);
    std::copy(data().begin(), data().end(), region_);
    base_ = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(region_));
  }
  void TearDown() override {
    if (region_ != nullptr) ::munmap(region_, static_cast<std::size_t>(size));
    region_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Gives back the page at offset in the region.
  void unmap_page(std::int64_t offset) {
    ASSERT_EQ(::munmap(region_ + offset, static_cast<std::size_t>(small)), 0);
  }

  // What the region holds, the same for every case.
  static const std::vector<unsigned char>& data() {
    static const std::vector<unsigned char> bytes = random_bytes(static_cast<std::size_t>(size), 5);
    return bytes;
  }

  int fd_ = -1;
  unsigned char* region_ = nullptr;
  std::int64_t base_ = 0;
};

TEST_F(MemoryAsFile, TheFirstBlockThatCannotBeReadIsToldAtItsOffset) {
  // Each page lost at a multiple of 64 KiB, where a read of a lane begins: the error is
  // told at the page itself.
  constexpr std::int64_t at = 64 << 10;
  struct Case {
    const char* name;
    int lanes;
    std::int64_t block_size;
    std::int64_t count;
    std::vector<std::int64_t> lost_pages;  // offsets in the region
    std::int64_t told;                     // where the error is told
  };
  const Case cases[] = {
      {"a later block, others after it",
       4,
       second,
       16,
       {9 * second + at, 12 * second + at, 14 * second},
       9 * second + at},
      {"the first block, one after it", 4, second, 16, {at, 5 * second}, at},
      {"the last block", 8, second, 16, {15 * second + at}, 15 * second + at},
      {"on the caller's thread alone", 1, second, 16, {3 * second, 7 * second}, 3 * second},
      // The later block's error comes first: the first block's is told all the same.
      {"a block that fails after a later one",
       4,
       first,
       8,
       {2 * first - at, 2 * first},
       2 * first - at},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (std::int64_t page : c.lost_pages)
      unmap_page(page);
    BlockDigester digester(fd_, base_ + size, c.lanes);
    BlockDigester::Result result = digester.digests(base_, c.block_size, c.count);
    EXPECT_EQ(result.error, EIO);
    EXPECT_EQ(result.error_offset - base_, c.told);
    // The blocks before it are answered, in order.
    std::int64_t answered = c.told / c.block_size;
    ASSERT_EQ(result.digests.size(), static_cast<std::size_t>(answered));
    for (std::int64_t i = 0; i < answered; ++i) {
      EXPECT_EQ(result.digests[static_cast<std::size_t>(i)],
                expected_digest(data(), i * c.block_size, c.block_size))
          << "block " << i;
    }
  }
}

}  // namespace
}  // namespace compare
