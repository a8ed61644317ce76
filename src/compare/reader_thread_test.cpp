#include "compare/reader_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compare/file_access.h"

namespace compare {
namespace {

// Files in memory that take reads from any thread: contents by name, changed only under
// the lock; reads from a given offset on can fail.
class SharedFilesLayer final : public FileLayer {
 public:
  platform::OpenResult open(const std::string& name, platform::OpenAs) override {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.push_back(name);
    return {static_cast<int>(names_.size() - 1), 0, platform::FileKind::regular, false};
  }
  platform::LengthResult length(int fd) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return {static_cast<std::int64_t>(files_[names_[fd]].size()), 0, false};
  }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() != main_) ++reads_beside;
    if (failing_from >= 0 && offset >= failing_from) return {0, EIO};
    const std::string& bytes = files_[names_[fd]];
    std::size_t count = 0;
    if (offset < static_cast<std::int64_t>(bytes.size()))
      count = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, count);
    return {count, 0};
  }
  platform::ReadResult read_next(int, unsigned char*, std::size_t) override { return {0, EINVAL}; }
  void close(int) override {}

  void set(const std::string& name, std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[name] = std::move(bytes);
  }
  std::string get(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_[name];
  }

  std::atomic<std::int64_t> reads_beside{0};
  std::int64_t failing_from = -1;  // set before the reads begin

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> names_;
  std::thread::id main_ = std::this_thread::get_id();
};

std::string pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 7 + (i >> 11) * seed);
  return bytes;
}

// The window of file 1 at offset, as the file holds it (zeros past its end).
std::string expected_window(const std::string& bytes, std::int64_t offset) {
  std::string window(window_size, '\0');
  if (offset < static_cast<std::int64_t>(bytes.size()))
    bytes.copy(window.data(), window_size, static_cast<std::size_t>(offset));
  return window;
}

std::string window_of(const ComparedFiles& files, Side side) {
  return std::string(reinterpret_cast<const char*>(files.window(side)), window_size);
}

// Opens a and b with reads beside the scan, their lengths measured as a run has them.
void open_measured_beside(ComparedFiles& files) {
  files.read_beside();
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  files.file_length(Side::file1);
  files.file_length(Side::file2);
}

TEST(ReadBesideTest, WindowsAreTheFilesBytesWhereverTheScanSteps) {
  SharedFilesLayer layer;
  const std::string one = pattern(3 << 20, 3);
  const std::string two = pattern((3 << 20) + 12345, 5);
  layer.set("a", one);
  layer.set("b", two);
  ComparedFiles files(layer);
  ASSERT_NO_FATAL_FAILURE(open_measured_beside(files));
  // Steps of every rung, a jump, and windows past both ends; now and then a pause long
  // enough for the thread to have read ahead.
  const std::int64_t steps[] = {10000, 100, 5000, 2500, 10000, 1000, 500, 10000, 10000, 700000};
  std::int64_t offset = 0;
  for (int pass = 0; offset < (3 << 20) + 30000; ++pass) {
    for (Side side : {Side::file1, Side::file2}) {
      files.read_window(side, offset);
      ASSERT_TRUE(window_of(files, side) ==
                  expected_window(side == Side::file1 ? one : two, offset))
          << "window at " << offset;
    }
    if (pass % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    offset += steps[pass % std::size(steps)];
  }
  files.close_all();
  EXPECT_GT(layer.reads_beside, 0) << "no read was made beside the scan";
}

TEST(ReadBesideTest, AChangeMadeBeforeReadingAfreshIsSeen) {
  SharedFilesLayer layer;
  const std::string before = pattern(2 << 20, 3);
  layer.set("a", before);
  layer.set("b", before);
  ComparedFiles files(layer);
  files.read_beside();
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  std::int64_t offset = 0;
  // Far enough for the fills to reach their largest size and a read to start beside.
  for (; offset < 600000; offset += 10000)
    files.read_window(Side::file2, offset);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // it has been read, old
  std::string after = before;
  std::fill(after.begin() + offset, after.begin() + offset + 400000, 'Z');
  layer.set("b", after);
  // As after a wait for a key: what was read ahead of the scan is read again.
  files.read_afresh();
  for (std::int64_t end = offset + 400000; offset < end; offset += 10000) {
    files.read_window(Side::file2, offset);
    ASSERT_TRUE(window_of(files, Side::file2) == expected_window(after, offset)) << offset;
  }
}

TEST(ReadBesideTest, AFailedReadIsToldAtAWindowOfTheFailingStretchAndNoneBeforeIsLost) {
  for (bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside" : "own reads");
    SharedFilesLayer layer;
    const std::string bytes = pattern(2 << 20, 3);
    layer.set("a", bytes);
    layer.set("b", bytes);
    layer.failing_from = 1000003;
    ComparedFiles files(layer);
    if (beside) files.read_beside();
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    std::int64_t failed_at = -1;
    try {
      for (std::int64_t offset = 0; offset < (2 << 20); offset += 10000) {
        for (Side side : {Side::file1, Side::file2}) {
          files.read_window(side, offset);
          ASSERT_TRUE(window_of(files, side) == expected_window(bytes, offset)) << offset;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    } catch (const FileError& error) {
      failed_at = error.offset();
    }
    // Reads that start before the failing offset succeed; the window that fails is one
    // whose own read starts inside the failing stretch.
    EXPECT_GE(failed_at, layer.failing_from);
  }
}

// A walk as the scan makes it: windows passed over as equal hold the same bytes in both
// files, each difference lies in a window read, and a change written after the checks
// beside had read its stretch is seen once the files are to be read afresh.
TEST(ReadBesideTest, WindowsPassedOverAsEqualAreEqualAndAChangeBeforeReadingAfreshIsSeen) {
  SharedFilesLayer layer;
  const std::int64_t size = (4 << 20) + 4321;
  const std::string one = pattern(static_cast<std::size_t>(size), 3);
  std::string two = one;
  const std::int64_t differing[] = {123456, 2000000, 2000001, size - 10};
  for (std::int64_t at : differing)
    two[static_cast<std::size_t>(at)] ^= 0x11;
  layer.set("a", one);
  layer.set("b", two);
  ComparedFiles files(layer);
  ASSERT_NO_FATAL_FAILURE(open_measured_beside(files));
  std::int64_t changed_at = -1;
  std::vector<std::int64_t> found;
  std::int64_t passed = 0;
  for (std::int64_t offset = 0; offset < size;) {
    if (offset >= 2500000 && changed_at < 0) {
      // As after a wait for a key: written meanwhile, ahead of the scan, where the checks
      // beside have had the time to read.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      changed_at = offset + 300000;
      two[changed_at] = static_cast<char>(one[changed_at] ^ 0x40);
      layer.set("b", two);
      files.read_afresh();
    }
    ASSERT_EQ(files.zero_windows(offset), 0);
    if (std::int64_t windows = files.equal_windows(offset); windows > 0) {
      std::int64_t end = offset + windows * static_cast<std::int64_t>(window_size);
      ASSERT_LE(end, size);
      ASSERT_TRUE(one.compare(offset, end - offset, two, offset, end - offset) == 0)
          << "passed over " << offset << ".." << end;
      passed += end - offset;
      offset = end;
      continue;
    }
    files.read_window(Side::file1, offset);
    files.read_window(Side::file2, offset);
    for (std::size_t i = 0; i < window_size && offset + static_cast<std::int64_t>(i) < size; ++i) {
      if (files.window(Side::file1)[i] != files.window(Side::file2)[i])
        found.push_back(offset + static_cast<std::int64_t>(i));
    }
    offset += static_cast<std::int64_t>(window_size);
  }
  files.close_all();
  std::vector<std::int64_t> expected(std::begin(differing), std::end(differing));
  expected.push_back(changed_at);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_GT(passed, 0) << "no window was passed over";
}

// A view that shows the bytes around each difference has every window read.
TEST(ReadBesideTest, NoWindowIsPassedOverWhereTheBytesNearDifferencesAreShown) {
  SharedFilesLayer layer;
  const std::string bytes = pattern(2 << 20, 3);
  layer.set("a", bytes);
  layer.set("b", bytes);
  ComparedFiles files(layer);
  files.read_beside();
  files.show_rows_near_differences(3, 16, 0);
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  files.file_length(Side::file1);
  files.file_length(Side::file2);
  for (std::int64_t offset = 0; offset < (2 << 20); offset += 10000) {
    ASSERT_EQ(files.zero_windows(offset), 0);
    ASSERT_EQ(files.equal_windows(offset), 0) << offset;
    files.read_window(Side::file1, offset);
    files.read_window(Side::file2, offset);
  }
}

}  // namespace
}  // namespace compare
