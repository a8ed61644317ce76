#include "compare/stretch_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compare/file_access.h"

namespace compare {
namespace {

constexpr auto stretch = static_cast<std::int64_t>(StretchChecks::stretch_size);
constexpr std::int64_t window = 10000;
// Long enough that a thread of the checks always begins a stretch in time, however busy
// the machine: only the test of a stretch taken back lets the checks come late.
constexpr std::chrono::microseconds patient{10'000'000};
// No read of these files in memory is slow, however long a busy machine keeps it waiting.
constexpr std::int64_t never_slow = 1'000'000;

// Two files in memory that take reads from any thread; the reads made beside the test's
// thread are noted, and those that start inside held can be made to wait.
class TwoFilesLayer final : public FileLayer {
 public:
  TwoFilesLayer(std::string one, std::string two) : files_{std::move(one), std::move(two)} {}

  platform::OpenResult open(const std::string&, platform::OpenAs) override { return {}; }
  platform::LengthResult length(int fd) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return {static_cast<std::int64_t>(files_[fd].size()), 0, false};
  }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() != test_thread_) {
      beside_.emplace_back(fd, offset);
      if (delay_ms > 0) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        lock.lock();
        ++delayed_;
        changed_.notify_all();
      }
      if (offset >= held_from && offset < held_to) {
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holding_; });
        --waiting_;
      }
    }
    // A read that starts at or past the failing offset fails; one that reaches it stops
    // short of it, as a device with a bad sector answers.
    std::int64_t end = static_cast<std::int64_t>(files_[fd].size());
    if (failing_from[fd] >= 0) {
      if (offset >= failing_from[fd]) return {0, EIO};
      end = std::min(end, failing_from[fd]);
    }
    std::size_t count = 0;
    if (offset < end) count = std::min(size, static_cast<std::size_t>(end - offset));
    std::memcpy(buffer, files_[fd].data() + offset, count);
    return {count, 0};
  }
  platform::ReadResult read_next(int, unsigned char*, std::size_t) override { return {0, EINVAL}; }
  void close(int) override {}

  void change(int fd, std::int64_t offset, char byte) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[fd][static_cast<std::size_t>(offset)] = byte;
  }
  std::string bytes(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_[fd];
  }
  // Whether a read beside the test's thread began at offset in fd.
  bool read_beside(int fd, std::int64_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(beside_.begin(), beside_.end(), std::make_pair(fd, offset)) != beside_.end();
  }
  // Waits until count reads are held; false after a long while.
  bool held(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= count; });
  }
  // Waits until both reads of every stretch begun beside have been delayed and made;
  // false after a long while.
  bool checks_made() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      auto begun = std::count_if(beside_.begin(), beside_.end(),
                                 [](const auto& read) { return read.first == 0; });
      return delayed_ == 2 * begun;
    });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }

  std::int64_t failing_from[2] = {-1, -1};  // set before the reads begin
  std::int64_t held_from = -1;              // likewise
  std::int64_t held_to = -1;
  int delay_ms = 0;  // of each read beside

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string files_[2];
  std::vector<std::pair<int, std::int64_t>> beside_;
  bool holding_ = true;
  int waiting_ = 0;
  int delayed_ = 0;
  std::thread::id test_thread_ = std::this_thread::get_id();
};

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 7 + (i >> 13));
  return bytes;
}

// Whether [from, to) holds the same bytes in both files, every one of them there.
bool alike(const std::string& one, const std::string& two, std::int64_t from, std::int64_t to) {
  if (to <= from) return true;
  if (to > static_cast<std::int64_t>(one.size()) || to > static_cast<std::int64_t>(two.size()))
    return false;
  return one.compare(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), two,
                     static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)) == 0;
}

// A scan that steps window by window, asking at each offset where the stretches known equal
// end: nothing it may pass over differs, fails to read or lies past a file's end, and where
// all is equal it passes over nearly everything.
TEST(StretchChecksTest, WhatTheScanMayPassOverIsEqualReadableAndThere) {
  struct Case {
    const char* name;
    std::int64_t origin;
    std::vector<std::int64_t> differing;  // offsets where file 2 differs
    std::int64_t failing_from;            // file 2's reads fail from here on; -1: none
    std::int64_t file2_size;              // -1: that of file 1
    std::int64_t least_passed_percent;    // of the bytes from origin to the limit
  };
  const std::int64_t size = (std::int64_t{2} << 20) + 1234;
  const Case cases[] = {
      {"all equal", 0, {}, -1, -1, 90},
      {"all equal, from an offset", 12345, {}, -1, -1, 90},
      // After a difference the scan does not wait for the checks: how much is passed over
      // then depends on how far ahead the threads are.
      {"a few differences", 0, {70000, 700001, 1500000}, -1, -1, 0},
      {"a difference at a stretch's first and last byte",
       0,
       {3 * stretch, 7 * stretch - 1},
       -1,
       -1,
       0},
      {"a failed read in a later stretch", 0, {}, 1300007, -1, 50},
      {"file 2 cut short of the length told", 0, {}, -1, 900000, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string one = pattern(static_cast<std::size_t>(size));
    std::string two = one;
    for (std::int64_t at : c.differing)
      two[static_cast<std::size_t>(at)] ^= 0x20;
    if (c.file2_size >= 0) two.resize(static_cast<std::size_t>(c.file2_size));
    TwoFilesLayer layer(one, two);
    layer.failing_from[1] = c.failing_from;
    layer.release();
    std::int64_t passed = 0;
    {
      // The limit is the length both had when they were measured.
      StretchChecks checks(layer, {0, 0}, {1, 0}, c.origin, patient, never_slow);
      ASSERT_TRUE(checks.running());
      for (std::int64_t offset = c.origin; offset < size; offset += window) {
        std::int64_t end = checks.equal_end(offset, size, window);
        ASSERT_GE(end, offset);
        ASSERT_LE(end, size);
        ASSERT_TRUE(alike(one, two, offset, end)) << "passed over " << offset << ".." << end;
        // Nothing from the failing offset on reads: none of it may be passed over.
        if (c.failing_from >= 0 && end > offset) {
          ASSERT_LE(end, c.failing_from) << "at " << offset;
        }
        passed += end > offset + window ? window : end - offset;
      }
    }
    EXPECT_GE(passed * 100, c.least_passed_percent * (size - c.origin)) << passed;
  }
}

// Where the rest of the files is equal, the run reaches at least a window past the scan,
// although the stretch it is in ends sooner: the scan never has to read a window for that.
TEST(StretchChecksTest, ARunReachesAWindowPastTheScanWhereverTheRestIsEqual) {
  const std::int64_t size = std::int64_t{1} << 20;
  std::string bytes = pattern(static_cast<std::size_t>(size));
  TwoFilesLayer layer(bytes, bytes);
  layer.release();
  StretchChecks checks(layer, {0, 0}, {1, 0}, 0, patient, never_slow);
  for (std::int64_t offset : {std::int64_t{0}, stretch - 1, stretch - window + 1, 2 * stretch - 7,
                              5 * stretch + 3, size - stretch - window})
    EXPECT_GE(checks.equal_end(offset, size, window), offset + window) << offset;
}

// What the checks read before a change is dropped once told: as after a wait for a key.
TEST(StretchChecksTest, AChangeMadeBeforeForgetIsSeen) {
  const std::int64_t size = std::int64_t{1} << 20;
  const std::int64_t changed_at = 9 * stretch + 100;
  std::string bytes = pattern(static_cast<std::size_t>(size));
  TwoFilesLayer layer(bytes, bytes);
  layer.release();
  StretchChecks checks(layer, {0, 0}, {1, 0}, 0, patient, never_slow);
  EXPECT_GT(checks.equal_end(0, size, window), 0);
  // The stretch of the change has been checked, and found equal, before the change.
  for (int tries = 0; !layer.read_beside(1, 9 * stretch) && tries < 10000; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(layer.read_beside(1, 9 * stretch));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  layer.change(1, changed_at, 'Z');
  checks.forget();
  std::string two = layer.bytes(1);
  for (std::int64_t offset = window; offset < size; offset += window) {
    std::int64_t end = checks.equal_end(offset, size, window);
    ASSERT_TRUE(alike(bytes, two, offset, end)) << "passed over " << offset << ".." << end;
  }
}

// With every thread held in a read, a stretch no thread has begun is the scan's: it is
// taken back, never read beside, and the checks go on after it once the threads are free.
TEST(StretchChecksTest, AStretchNotBegunInTimeIsTakenBackAndNeverRead) {
  const std::int64_t size = std::int64_t{2} << 20;
  const std::int64_t threads = StretchChecks::thread_count;
  // Stretches 1 to threads are held, one for each thread; the next is begun by none.
  const std::int64_t free = threads + 1;
  std::string bytes = pattern(static_cast<std::size_t>(size));
  TwoFilesLayer layer(bytes, bytes);
  layer.held_from = stretch;
  layer.held_to = free * stretch;
  {
    StretchChecks checks(layer, {0, 0}, {1, 0}, 0, std::chrono::microseconds(2000), never_slow);
    // Stretch 1 is held: nothing past it is known (stretch 0 too may have been the scan's).
    EXPECT_LE(checks.equal_end(0, size, window), stretch);
    ASSERT_TRUE(layer.held(static_cast<int>(threads))) << "every thread should wait in a read";
    EXPECT_EQ(checks.equal_end(free * stretch + 5, size, window), free * stretch + 5);
    layer.release();
    std::int64_t end = checks.equal_end((free + 1) * stretch, size, window);
    EXPECT_TRUE(alike(bytes, bytes, (free + 1) * stretch, end));
    // The threads go on after the stretch taken back (with the next, or after it, had the
    // scan taken that one back as well).
    bool went_on = false;
    for (int tries = 0; !went_on && tries < 10000; ++tries) {
      went_on =
          layer.read_beside(0, (free + 1) * stretch) || layer.read_beside(0, (free + 2) * stretch);
      if (!went_on) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(went_on);
  }
  EXPECT_FALSE(layer.read_beside(0, free * stretch));
  EXPECT_FALSE(layer.read_beside(1, free * stretch));
}

// Right after a stretch that differs, the scan does not wait for a check under way: it
// reads on, and takes the check once it is made.
TEST(StretchChecksTest, AfterADifferenceTheScanDoesNotWaitForACheck) {
  const std::int64_t size = std::int64_t{1} << 20;
  std::string one = pattern(static_cast<std::size_t>(size));
  std::string two = one;
  two[static_cast<std::size_t>(stretch + 5)] ^= 1;
  TwoFilesLayer layer(one, two);
  // The reads of stretch 2 wait until released.
  layer.held_from = 2 * stretch;
  layer.held_to = 3 * stretch;
  std::atomic<bool> answered{false};
  // Should the scan wait after all, the reads are released after a long while.
  std::thread watchdog([&] {
    for (int tries = 0; !answered && tries < 10000; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    layer.release();
  });
  {
    StretchChecks checks(layer, {0, 0}, {1, 0}, 0, patient, never_slow);
    EXPECT_EQ(checks.equal_end(0, size, window), stretch);
    EXPECT_EQ(checks.equal_end(stretch, size, window), stretch);
    EXPECT_TRUE(layer.held(1));
    EXPECT_EQ(checks.equal_end(2 * stretch, size, window), 2 * stretch);
    answered = true;
    watchdog.join();
    // Once made, the check is taken: the rest of stretch 2 and what follows is passed over.
    std::int64_t end = 2 * stretch + window;
    for (int tries = 0; end == 2 * stretch + window && tries < 10000; ++tries) {
      end = checks.equal_end(2 * stretch + window, size, window);
      if (end == 2 * stretch + window) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(end, 3 * stretch);
  }
}

// Reads beside that are slow (a slow device) stop the checks: what is found is still
// taken, nothing more is begun, and the scan takes its stretch at once, until resume().
TEST(StretchChecksTest, SlowReadsStopTheChecksUntilResumed) {
  const std::int64_t size = std::int64_t{1} << 20;
  std::string bytes = pattern(static_cast<std::size_t>(size));
  TwoFilesLayer layer(bytes, bytes);
  layer.release();
  layer.delay_ms = 10;
  // The first stretch no thread took before the checks stopped.
  const std::int64_t free = StretchChecks::thread_count;
  {
    StretchChecks checks(layer, {0, 0}, {1, 0}, 0, patient, 3);
    EXPECT_GE(checks.equal_end(0, size, window), stretch);
    EXPECT_TRUE(checks.slow());
    // The threads took a stretch each, 0 and on, before their first read ended.
    EXPECT_EQ(checks.equal_end(free * stretch, size, window), free * stretch);
    // Told once those checks are over, whose reads were slow too.
    ASSERT_TRUE(layer.checks_made());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // and noted as slow
    checks.resume();
    EXPECT_GE(checks.equal_end((free + 1) * stretch, size, window), (free + 2) * stretch);
  }
  EXPECT_FALSE(layer.read_beside(0, free * stretch));
  EXPECT_TRUE(layer.read_beside(0, (free + 1) * stretch));
}

}  // namespace
}  // namespace compare
