#include "report/keyboard.h"

#include <gtest/gtest.h>

namespace report {
namespace {

// Answers every poll with no key and counts the polls.
class SilentKeys final : public Keyboard {
 public:
  int poll_key() override {
    ++polls;
    return 0;
  }
  int polls = 0;
};

class FlushingKeyboardTest : public testing::Test {
 protected:
  SilentKeys keys;
  std::int64_t now = 1000;
  int flushes = 0;
  FlushingKeyboard keyboard{keys, [this] { ++flushes; }, [this] { return now; }};
};

TEST_F(FlushingKeyboardTest, FastPollsFlushOncePerInterval) {
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(keyboard.poll_key(), 0);
  EXPECT_EQ(keys.polls, 10000);
  EXPECT_EQ(flushes, 1);
  now += FlushingKeyboard::flush_interval_ms;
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
  EXPECT_GE(flushes - before, 4);
}

}  // namespace
}  // namespace report
