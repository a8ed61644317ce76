#include "compare/file_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "compare/holes_and_bad_reads_layer_test_support.h"
#include "compare/memory_files_test_support.h"
#include "compare/read_ahead.h"
#include "compare/scan_outcome_test_support.h"

namespace compare {
namespace {

using device::esc_at_poll;

TEST(OpenFilesTest, ChecksThenOpensFileOneBeforeFileTwo) {
  MemoryFileLayer layer;
  layer.files = {{"a", "x"}, {"b", "y"}};
  ComparedFiles files(layer);
  EXPECT_EQ(files.open_files("a", "b"), OpenFailure::none);
  EXPECT_EQ(layer.opened, (std::vector<std::string>{"a", "a", "b", "b"}));
  // The existence check's descriptors are closed at once; the others stay open.
  EXPECT_EQ(layer.closed, (std::vector<int>{100, 102}));
  files.close_all();
  files.close_all();
  EXPECT_EQ(layer.closed, (std::vector<int>{100, 102, 101, 103}));
}

TEST(OpenFilesTest, FileTwoIsNotTouchedWhenFileOneFails) {
  MemoryFileLayer layer;
  layer.files = {{"b", "y"}};
  ComparedFiles files(layer);
  EXPECT_EQ(files.open_files("missing", "b"), OpenFailure::file1);
  EXPECT_EQ(layer.opened, (std::vector<std::string>{"missing"}));
}

TEST(OpenFilesTest, FileTwoFailureLeavesFileOneOpenUntilClosed) {
  MemoryFileLayer layer;
  layer.files = {{"a", "x"}};
  {
    ComparedFiles files(layer);
    EXPECT_EQ(files.open_files("a", "missing"), OpenFailure::file2);
  }
  EXPECT_EQ(layer.closed, (std::vector<int>{100, 101}));
}

TEST(ReadWindowTest, FillsPastTheEndWithZeros) {
  MemoryFileLayer layer;
  layer.files = {{"a", "abc"}, {"b", std::string(15000, 'z')}};
  ComparedFiles files(layer);
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  files.read_window(Side::file1, 0);
  EXPECT_EQ(files.window(Side::file1)[0], 'a');
  EXPECT_EQ(files.window(Side::file1)[2], 'c');
  for (std::size_t i = 3; i < window_size; ++i)
    ASSERT_EQ(files.window(Side::file1)[i], 0) << i;
  files.read_window(Side::file1, 3);
  for (std::size_t i = 0; i < window_size; ++i)
    ASSERT_EQ(files.window(Side::file1)[i], 0) << i;
  // A window full of data first, so that the zeros past the end are the read's own.
  files.read_window(Side::file2, 0);
  ASSERT_EQ(files.window(Side::file2)[window_size - 1], 'z');
  files.read_window(Side::file2, 10000);
  EXPECT_EQ(files.window(Side::file2)[4999], 'z');
  for (std::size_t i = 5000; i < window_size; ++i)
    ASSERT_EQ(files.window(Side::file2)[i], 0) << i;
  EXPECT_EQ(files.file_length(Side::file1), 3);
  EXPECT_EQ(files.file_length(Side::file2), 15000);
}

// A file cut after it was measured: the read that meets the cut throws, with where the file
// ended, whether the window comes from an exact read or from the read-ahead; the shorter
// file's end, which it had when measured, is no cut.
TEST(ReadWindowTest, AFileCutAfterItWasMeasuredEndsWhereTheReadMeetsTheCut) {
  for (std::size_t read_ahead : {std::size_t{0}, ReadAhead::default_size}) {
    SCOPED_TRACE(read_ahead);
    MemoryFileLayer layer;
    layer.files = {{"a", std::string(300000, 'x')}, {"b", std::string(25000, 'y')}};
    ComparedFiles files(layer, read_ahead);
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    ASSERT_EQ(files.file_length(Side::file1), 300000);
    ASSERT_EQ(files.file_length(Side::file2), 25000);
    files.read_window(Side::file1, 0);
    files.read_window(Side::file2, 20000);
    files.read_window(Side::file2, 30000);
    layer.files["a"].resize(123456);
    files.read_afresh();
    files.read_window(Side::file1, 110000);
    try {
      files.read_window(Side::file1, 120000);
      ADD_FAILURE() << "the cut was not found";
    } catch (const FileEnded& ended) {
      EXPECT_EQ(ended.side(), Side::file1);
      EXPECT_EQ(ended.window_offset(), 120000);
      EXPECT_EQ(ended.ended_at(), 123456);
      EXPECT_EQ(ended.length(), 300000);
    }
  }
}

// The error a file operation throws, if any.
template <typename Operation>
std::optional<FileError> failure_of(Operation operation) {
  try {
    operation();
  } catch (const FileError& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(ReadFailureTest, ErrnoMapsToTheFatalReportMessage) {
  const std::pair<int, const char*> cases[] = {
      {EIO, "Device I/O error"},          {EBADMSG, "Device I/O error"},
      {ENODEV, "Device unavailable"},     {ENXIO, "Device unavailable"},
      {ENOMEDIUM, "Disk not ready"},      {EMEDIUMTYPE, "Disk-media error"},
      {EACCES, "Permission denied"},      {EPERM, "Permission denied"},
      {EAGAIN, "Permission denied"},      {EINVAL, "Bad record number"},
      {EOVERFLOW, "Bad record number"},   {EBADF, "Path/File access error"},
      {EISDIR, "Path/File access error"}, {ENOMEM, "Path/File access error"},
  };
  for (const auto& [error, message] : cases) {
    MemoryFileLayer layer;
    layer.files = {{"a", "x"}, {"b", "y"}};
    layer.read_error = error;
    layer.failing_read = 2;
    ComparedFiles files(layer);
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    EXPECT_FALSE(failure_of([&] { files.read_window(Side::file1, 0); }));
    std::optional<FileError> failure = failure_of([&] { files.read_window(Side::file2, 20000); });
    ASSERT_TRUE(failure) << "errno " << error;
    EXPECT_EQ(failure->message(), message) << "errno " << error;
    EXPECT_EQ(failure->place(), "read_window of FILE2 at offset 20000");
  }
}

TEST(ReadFailureTest, FailedLengthEndsTheRunWithItsMessage) {
  MemoryFileLayer layer;
  layer.files = {{"a", "x"}, {"b", "y"}};
  ComparedFiles files(layer);
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  layer.length_error = EIO;
  std::optional<FileError> failure = failure_of([&] { files.file_length(Side::file1); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Device I/O error");
  EXPECT_EQ(failure->place(), "file_length of FILE1");
  // A block device is measured by a seek to its end.
  layer.length_seek_failed = true;
  failure = failure_of([&] { files.file_length(Side::file2); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Bad record number");
}

// Holes: where both files read as zeros, passes are counted, not read.

// Two files with data at both ends and a hole between, in file 1 or in both.
class HoleSkipTest : public testing::Test {
 protected:
  static constexpr std::int64_t hole_from = 12000;
  static constexpr std::int64_t hole_to = 1012000;
  static constexpr std::int64_t length = 1030000;

  void SetUp() override {
    std::string a = varied_bytes(length);
    std::fill(a.begin() + hole_from, a.begin() + hole_to, '\0');
    std::string b = a;
    for (std::int64_t at : {10, 11999, 1012000, 1012100, 1029999})
      b[at] ^= 0x20;
    memory.files = {{"a", a}, {"b", b}};
  }
  Outcome reading(std::int64_t start, std::int64_t end, const std::deque<int>& keys, bool ends) {
    return scan_outcome(memory, 0, start, end, keys, ends);
  }
  Outcome skipping(std::int64_t start, std::int64_t end, const std::deque<int>& keys, bool ends) {
    return scan_outcome(holes, ReadAhead::default_size, start, end, keys, ends);
  }
  void hole_in_both() {
    holes.holes["a"] = {{hole_from, hole_to}};
    holes.holes["b"] = {{hole_from, hole_to}};
  }

  MemoryFileLayer memory;
  HolesAndBadReadsLayer holes{memory};
};

TEST_F(HoleSkipTest, SameLinesAndPollsAsReadingWithoutReadingTheHole) {
  hole_in_both();
  Outcome expected = reading(0, 100000000, {}, false);
  EXPECT_EQ(skipping(0, 100000000, {}, false), expected);
  // The hole's passes were counted: no read began inside it but for the window that
  // reaches its end.
  EXPECT_LE(holes.reads_between("a", hole_from, hole_to - 10000), 1u);
  EXPECT_LE(holes.reads_between("b", hole_from, hole_to - 10000), 1u);
}

TEST_F(HoleSkipTest, KeysEndTheRunAtTheSamePollInsideASkippedStretch) {
  hole_in_both();
  // Polls 1 to 101: the byte scan at 0 and its pass; 102 to 107: the ladder down to 11900;
  // 108 to 208: its byte scan and pass. Polls 209 to 308 are the hole's 100 passes, counted.
  Outcome whole = reading(0, 100000000, {}, false);
  for (std::int64_t k : {1, 100, 207, 208, 209, 210, 211, 250, 307, 308, 309, 310, 400}) {
    EXPECT_EQ(skipping(0, 100000000, esc_at_poll(k), false),
              reading(0, 100000000, esc_at_poll(k), false))
        << "ESC at poll " << k;
    std::deque<int> nothing(static_cast<std::size_t>(k), 0);
    EXPECT_EQ(skipping(0, 100000000, nothing, true), reading(0, 100000000, nothing, true))
        << "input ends after poll " << k;
  }
  EXPECT_GT(whole.polls, 400);
}

TEST_F(HoleSkipTest, RangeThatStartsOrEndsInsideAHole) {
  hole_in_both();
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {0, 500000},         {0, hole_to - 1}, {0, hole_to},
      {500000, 100000000}, {500000, 600000}, {hole_from, hole_from + 9999},
  };
  for (const auto& [start, end] : ranges) {
    EXPECT_EQ(skipping(start, end, {}, false), reading(start, end, {}, false))
        << start << " to " << end;
  }
}

TEST_F(HoleSkipTest, DataWrittenWhileAPollWaitsInsideASkippedStretchIsCompared) {
  hole_in_both();
  // Poll 250 is one of the hole's counted passes (209 to 308); while it waits for its
  // input, a byte is written into the hole of file 2, which then holds data there.
  static constexpr std::int64_t written_at = 600005;
  device::ScriptedKeyboard keyboard;
  keyboard.wait_after_poll = 250;
  keyboard.on_wait = [this] {
    memory.files["b"][written_at] = 'Z';
    holes.holes["b"] = {{hole_from, written_at}, {written_at + 1, hole_to}};
  };
  Outcome outcome = scan_outcome(holes, ReadAhead::default_size, 0, 100000000, keyboard);
  EXPECT_EQ(outcome.flow, report::Flow::range_done);
  EXPECT_NE(outcome.output.find("OFFSET::  600005"), std::string::npos) << outcome;
  // The rest of the hole is counted again, not read.
  EXPECT_LE(holes.reads_between("a", written_at + 20000, hole_to - 10000), 1u);
}

TEST_F(HoleSkipTest, HoleInOnlyOneFileIsRead) {
  // File 2 holds data where file 1 has its hole: every byte of it differs.
  std::string& b = memory.files["b"];
  for (std::int64_t at = hole_from + 5000; at < hole_from + 5300; ++at)
    b[at] = 'q';
  holes.holes["a"] = {{hole_from, hole_to}};
  Outcome expected = reading(0, 100000000, {}, false);
  EXPECT_EQ(skipping(0, 100000000, {}, false), expected);
  EXPECT_NE(expected.output.find("OFFSET::   17299"), std::string::npos);
}

TEST_F(HoleSkipTest, HolesPastTheEndsAndFarOffsetsAreCountedToo) {
  // Files far longer than could be read here: all holes up to their end and past it.
  memory.far_lengths = {{"a", 500000000000}, {"b", 500000000000}};
  memory.files = {{"a", "x"}, {"b", "y"}};
  holes.holes["a"] = {{0, 499999999999}, {500000000000, HolesAndBadReadsLayer::largest}};
  holes.holes["b"] = {{0, 499999999999}, {500000000000, HolesAndBadReadsLayer::largest}};
  Outcome outcome = skipping(0, 100000000000000, {}, false);
  EXPECT_EQ(outcome.flow, report::Flow::range_done);
  EXPECT_NE(outcome.output.find("OFFSET::%499999999999"), std::string::npos) << outcome;
  // One poll per pass: 49999999 skipped, then the ladder and byte scans near the end.
  EXPECT_GT(outcome.polls, 49999999);
  EXPECT_LT(holes.reads.size(), 100u);
}

}  // namespace
}  // namespace compare
