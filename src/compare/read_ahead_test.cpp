#include "compare/read_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "compare/holes_and_bad_reads_layer_test_support.h"
#include "compare/memory_files_test_support.h"
#include "compare/scan_outcome_test_support.h"

namespace compare {
namespace {

using device::esc_at_poll;

// Both buffers start at a page, whatever the size (the kernel's copy into a buffer that
// does not is several times slower on some processors).
TEST(ReadAheadTest, BuffersStartAtAPage) {
  for (std::size_t size :
       {std::size_t{16384}, std::size_t{100000}, std::size_t{128} << 10, ReadAhead::default_size}) {
    ReadAhead ahead(size, 10000);
    ASSERT_TRUE(ahead.usable()) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ahead.buffer()) % 4096, 0u) << size;
    ASSERT_NE(ahead.spare(), nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ahead.spare()) % 4096, 0u) << size;
  }
}

// The fills grow from the first one to the size; a size below the first fill is read
// whole each time.
TEST(ReadAheadTest, FillsGrowFromTheFirstToTheSize) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> fills;
  };
  const Case cases[] = {
      {ReadAhead::default_size,
       {ReadAhead::first_fill, 2 * ReadAhead::first_fill, ReadAhead::default_size,
        ReadAhead::default_size}},
      {100000, {ReadAhead::first_fill, 100000, 100000}},
      {16384, {16384, 16384}},
  };
  for (const Case& c : cases) {
    ReadAhead ahead(c.size, 10000);
    ASSERT_TRUE(ahead.usable());
    std::vector<std::size_t> fills;
    for (std::size_t i = 0; i < c.fills.size(); ++i) {
      fills.push_back(ahead.fill_size());
      ahead.filled(static_cast<std::int64_t>(i) * 10000, ahead.fill_size());
    }
    EXPECT_EQ(fills, c.fills) << c.size;
  }
}

// Whatever the read-ahead's size, the output is what exact window reads give.

struct ReadAheadCase {
  const char* name;
  std::size_t length1;
  std::size_t length2;
  std::vector<std::int64_t> differences;  // offsets of file 2 that differ, within both
  std::int64_t start;
  std::int64_t end;
};

TEST(ReadAheadTest, OutputEqualsExactReadsAcrossBufferAndWindowEdges) {
  const ReadAheadCase cases[] = {
      {"equal, longer than every buffer", 70000, 70000, {}, 0, 100000000},
      {"differences at window and buffer edges",
       70000,
       70000,
       {0, 99, 9999, 10000, 10001, 16383, 16384, 19999, 20000, 24999, 25000, 32767, 32768, 50000,
        65535, 69999},
       0,
       100000000},
      {"file 2 longer", 30000, 45000, {16383, 29999}, 0, 100000000},
      {"file 1 longer", 45000, 30000, {16384, 25000}, 0, 100000000},
      {"start and end near a buffer edge",
       70000,
       70000,
       {16380, 16384, 16390, 41000},
       16300,
       16389},
      {"start just past a buffer edge", 70000, 70000, {16384, 16385, 26384}, 16384, 100000000},
      {"end at a window edge", 70000, 70000, {9998, 9999, 10000}, 0, 9999},
      {"a dense run over a buffer edge", 40000, 40000, {}, 16000, 17000},
  };
  // Buffers that end at a window edge or a byte before or after one, and larger ones.
  const std::size_t sizes[] = {10000, 10001, 10099, 10100,
                               16384, 20100, 25000, ReadAhead::default_size};
  for (const ReadAheadCase& c : cases) {
    MemoryFileLayer layer;
    std::string b = varied_bytes(c.length2);
    for (std::int64_t at : c.differences)
      b[at] ^= 0x20;
    if (std::string(c.name) == "a dense run over a buffer edge") {
      for (std::size_t at = 16000; at < 17000; ++at)
        b[at] ^= 0x40;
    }
    layer.files = {{"a", varied_bytes(c.length1)}, {"b", b}};
    // No keys; ESC at a chosen poll; the end of the input after a chosen number of polls.
    const std::pair<std::deque<int>, bool> key_runs[] = {
        {{}, false},
        {esc_at_poll(1), false},
        {esc_at_poll(7), false},
        {esc_at_poll(60), false},
        {esc_at_poll(205), false},
        {std::deque<int>(3, 0), true},
        {std::deque<int>(150, 0), true},
    };
    for (const auto& [keys, ends] : key_runs) {
      Outcome exact = scan_outcome(layer, 0, c.start, c.end, keys, ends);
      for (std::size_t size : sizes) {
        EXPECT_EQ(scan_outcome(layer, size, c.start, c.end, keys, ends), exact)
            << c.name << ", read-ahead " << size << ", " << keys.size() << " keys";
      }
    }
  }
}

TEST(ReadAheadTest, FewerReadsThanPasses) {
  MemoryFileLayer layer;
  layer.files = {{"a", varied_bytes(100000)}, {"b", varied_bytes(100000)}};
  scan_outcome(layer, 0, 0, 100000000, {}, false);
  std::size_t exact_reads = layer.reads.size();
  layer.reads.clear();
  scan_outcome(layer, 50000, 0, 100000000, {}, false);
  // 11 passes; a 50000-byte read-ahead serves 5 windows.
  EXPECT_EQ(exact_reads, 22u);
  EXPECT_EQ(layer.reads.size(), 6u);
}

TEST(ReadAheadTest, ReadFailureIsReportedAtTheSameWindowAndPlace) {
  // An unreadable spot in either file, ahead of or inside the windows that reach it.
  const std::pair<const char*, std::int64_t> spots[] = {
      {"a", 0}, {"a", 9999}, {"a", 10000}, {"a", 45678}, {"b", 16384}, {"b", 69999},
  };
  for (const auto& [name, spot] : spots) {
    MemoryFileLayer memory;
    std::string b = varied_bytes(70000);
    b[30000] ^= 1;  // a byte scan before some of the spots
    memory.files = {{"a", varied_bytes(70000)}, {"b", b}};
    HolesAndBadReadsLayer layer(memory);
    layer.bad_spots[name] = spot;
    Outcome exact = scan_outcome(layer, 0, 0, 100000000, {}, false);
    ASSERT_FALSE(exact.failure.empty()) << name << " " << spot;
    for (std::size_t size : {std::size_t{16384}, ReadAhead::default_size}) {
      EXPECT_EQ(scan_outcome(layer, size, 0, 100000000, {}, false), exact)
          << name << " at " << spot << ", read-ahead " << size;
    }
  }
}

}  // namespace
}  // namespace compare
