/*
 * Checks when polls flush output, and how redirected input is taken byte by byte, in runs and in
 * waits. The flushing tests drive a scripted keyboard and a clock that moves only when a test
 * moves it. The redirected tests use real descriptors: an unlinked temporary file, a pipe and the
 * zero device. Most count rests instead of sleeping, and both fixtures destroy the keyboard before
 * closing its descriptor, because its destructor may still use it.
 */
#include "device/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/scripted_keyboard_test_support.h"

namespace device {
namespace {

class FlushingKeyboardTest : public testing::Test {
 protected:
  static constexpr std::int64_t interval_ms = 5;
  ScriptedKeyboard keys;  // no key at any poll
  std::int64_t now = 1000;
  int flushes = 0;
  FlushingKeyboard keyboard{keys, [this] { ++flushes; }, interval_ms, [this] { return now; }};
};

TEST_F(FlushingKeyboardTest, FastPollsFlushOncePerInterval) {
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(keyboard.poll_key(), 0);
  EXPECT_EQ(keys.polls, 10000);
  // The first poll flushes because 1000 - 0 is past the interval. Later polls read the clock again
  // every 64 polls but find no time gone by.
  EXPECT_EQ(flushes, 1);
  now += interval_ms;
  // A full countdown of 64 polls is sure to include one clock reading, wherever the count stood.
  // That reading finds exactly 5 ms elapsed, which is enough to flush.
  for (int i = 0; i < PollPacer::polls_per_clock_check; ++i)
    keyboard.poll_key();
  EXPECT_EQ(flushes, 2);
}

TEST_F(FlushingKeyboardTest, SlowPollsFlushWithoutWaitingForManyOfThem) {
  keyboard.poll_key();
  int before = flushes;
  // A poll every 20 ms, as during an equal stretch on a slow disk.
  for (int i = 0; i < 5; ++i) {
    now += 20;
    keyboard.poll_key();
  }
  // Each gap of 20 ms is longer than the interval, so the pacer sets its countdown to 1 and reads
  // the clock at the next poll. The bound of four still allows one poll to skip it.
  EXPECT_GE(flushes - before, 4);
}

TEST_F(FlushingKeyboardTest, ManyPollsFlushLikeOne) {
  Polls polls = keyboard.poll_many(5000);
  EXPECT_EQ(polls.count, 5000);
  EXPECT_EQ(keys.polls, 5000);
  // The whole run counts as one poll for the pacer, so the flush is considered once, before the
  // run starts.
  EXPECT_EQ(flushes, 1);
}

// Redirected input from a file of the given bytes.
class RedirectedInputTest : public testing::Test {
 protected:
  RedirectedKeyboard& keyboard_for(const std::string& bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/duoscan-keys-XXXXXX";
    // mkstemp writes the chosen name over the X's in path itself, so the unlink below removes the
    // right file. The open descriptor keeps the contents alive until it is closed.
    fd_ = ::mkstemp(path.data());
    EXPECT_GE(fd_, 0);
    ::unlink(path.c_str());
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd_, 0, SEEK_SET);
    keyboard_.emplace(
        fd_, [] {}, [this](std::int64_t) { ++rests_; });
    return *keyboard_;
  }
  void TearDown() override {
    keyboard_.reset();
    if (fd_ >= 0) ::close(fd_);
  }

  int fd_ = -1;
  int rests_ = 0;
  std::optional<RedirectedKeyboard> keyboard_;
};

TEST_F(RedirectedInputTest, ManyPollsTakeTheBytesThatManySinglePollsWould) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::int64_t> runs;  // poll_many counts, in turn
    std::vector<Polls> expected;
  };
  // 70000 zeros overrun the 65536-byte buffer, so ESC and 'k' arrive with the second block and a
  // run has to carry its count across the refill.
  const std::string past_a_block = std::string(70000, '\0') + "\x1b" + "k";
  const Case cases[] = {
      {"no key", std::string(10, '\0'), {4, 6}, {{4, 0}, {6, 0}}},
      {"ESC stops the run at its poll", std::string("\0a\x1b\0", 4), {10, 1}, {{3, 27}, {1, 0}}},
      {"the end of the input at the poll after the last byte", "ab", {1, 5}, {{1, 'a'}, {2, -1}}},
      {"ESC past a block of input", past_a_block, {100000, 3}, {{70001, 27}, {2, -1}}},
      {"a run ending just before ESC", past_a_block, {70000, 1}, {{70000, 0}, {1, 27}}},
      {"empty input", "", {1000}, {{1, -1}}},
  };
  for (const Case& c : cases) {
    RedirectedKeyboard& keyboard = keyboard_for(c.bytes);
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      Polls polls = keyboard.poll_many(c.runs[i]);
      EXPECT_EQ(polls.count, c.expected[i].count) << c.name << ", run " << i;
      EXPECT_EQ(polls.key, c.expected[i].key) << c.name << ", run " << i;
    }
    // The keyboard goes first, while its descriptor is still open. Setting fd_ to -1 afterwards
    // keeps TearDown from closing the same number again.
    keyboard_.reset();
    ::close(fd_);
    fd_ = -1;
  }
}

TEST_F(RedirectedInputTest, BytesReadAheadOfThePollsGoBackToTheFileAtTheEnd) {
  // The length is given because a string built from the bare literal would end at its first zero
  // byte.
  RedirectedKeyboard& keyboard = keyboard_for(std::string("\0\0\x1bREST", 7));
  Polls polls = keyboard.poll_many(10);
  EXPECT_EQ(polls.count, 3);
  EXPECT_EQ(polls.key, esc_key);
  keyboard_.reset();
  // Whoever reads the same open file next gets what the polls did not take.
  char rest[16];
  // All 7 bytes were read in one block and 3 were polled, so the destructor has moved the file
  // position back by 4.
  ASSERT_EQ(::read(fd_, rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest, 4), "REST");
}

TEST_F(RedirectedInputTest, AWaitReadsAFileOfNoKeysStraightThrough) {
  // A file holds all its bytes already: resting between bursts would only delay the key.
  RedirectedKeyboard& keyboard = keyboard_for(std::string(300000, '\0') + "k");
  // 300000 zeros fill more than four blocks and go far past no_key_burst, so input that is not a
  // regular file would have rested on the way.
  EXPECT_EQ(keyboard.wait_key(), 'k');
  EXPECT_EQ(rests_, 0);
}

// Redirected input from a pipe whose writer the test holds.
class RedirectedPipeTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    keyboard_.reset();
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  void write_bytes(const std::string& bytes) const {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() {
    ::close(fds_[1]);
    // Marks the write end as closed, so that TearDown skips it.
    fds_[1] = -1;
  }

  int fds_[2] = {-1, -1};
  int rests_ = 0;
  std::optional<RedirectedKeyboard> keyboard_;
};

TEST_F(RedirectedPipeTest, ManyPollsStopBeforeOneThatWouldWait) {
  keyboard_.emplace(
      fds_[0], [] {}, [this](std::int64_t) { ++rests_; });
  write_bytes(std::string(10, '\0'));
  Polls polls = keyboard_->poll_many(100);
  // The eleventh poll would find the pipe empty with its writer still open. The run returns the
  // ten it has made instead of blocking.
  EXPECT_EQ(polls.count, 10);
  EXPECT_EQ(polls.key, 0);
  write_bytes("a");
  polls = keyboard_->poll_many(5);
  EXPECT_EQ(polls.count, 1);
  EXPECT_EQ(polls.key, 'a');
  EXPECT_EQ(keyboard_->waits(), 0);
  close_writer();
  polls = keyboard_->poll_many(5);
  // With no writer left, reading the empty pipe gives the end of the input, and the poll that
  // finds it is counted.
  EXPECT_EQ(polls.count, 1);
  EXPECT_EQ(polls.key, input_ended);
}

TEST_F(RedirectedPipeTest, AWaitOnNoKeysFromAPipeRestsBetweenBursts) {
  keyboard_.emplace(
      fds_[0], [] {}, [this](std::int64_t) { ++rests_; });
  // More than a pipe holds: the writer goes on once the wait has read the first part.
  std::thread writer([this] {
    write_bytes(std::string(200000, '\0') + "k");
    close_writer();
  });
  EXPECT_EQ(keyboard_->wait_key(), 'k');
  // The writer sets fds_[1] when it closes its end, so it has to be finished before TearDown looks
  // at that array.
  writer.join();
  EXPECT_GE(rests_, 1);
  EXPECT_GE(keyboard_->waits(), 1);
}

TEST(RedirectedZeroDeviceTest, ManyPollsOfTheZeroDeviceFindNothingAndNeverEnd) {
  int fd = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  RedirectedKeyboard keyboard(fd, [] {});
  // More bytes than could ever be read here.
  Polls polls = keyboard.poll_many(std::int64_t{1} << 60);
  // The count comes back without a single read; only the poll_key below really reads the device.
  EXPECT_EQ(polls.count, std::int64_t{1} << 60);
  EXPECT_EQ(polls.key, 0);
  EXPECT_EQ(keyboard.poll_key(), 0);
  ::close(fd);
}

}  // namespace
}  // namespace device
