#include "device/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <vector>

namespace {

// Allocations counted while a test asks: the fatal report for a failed allocation reads
// keys in its pause, and must make none there.
std::atomic<bool> counting_allocations{false};
std::atomic<int> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (counting_allocations) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

// GCC does not see that the operator new above takes its memory from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace device {
namespace {

// Keys a test has typed, in the pieces in which the terminal would deliver them, with
// a clock that only moves when the test or a wait moves it.
class TypedKeys final : public platform::KeyInput {
 public:
  std::size_t read_now(unsigned char* buffer, std::size_t size) override {
    ++reads;
    if (pieces.empty()) return 0;
    std::string& piece = pieces.front();
    std::size_t count = std::min(size, piece.size());
    piece.copy(reinterpret_cast<char*>(buffer), count);
    piece.erase(0, count);
    if (piece.empty()) pieces.pop_front();
    return count;
  }
  platform::InputState wait(std::int64_t timeout_ms) override {
    ++waits;
    if (!pieces.empty()) return platform::InputState::ready;
    if (!later.empty() && (timeout_ms < 0 || later.front().first <= now + timeout_ms)) {
      now = std::max(now, later.front().first);
      pieces.push_back(later.front().second);
      later.pop_front();
      return platform::InputState::ready;
    }
    if (closed) return platform::InputState::ended;
    if (timeout_ms < 0) {
      ADD_FAILURE() << "waits for ever";
      return platform::InputState::ended;
    }
    now += timeout_ms;
    return platform::InputState::timed_out;
  }
  bool ended() const override { return hung_up; }
  void discard() override {
    ++discards;
    pieces.clear();
  }

  std::deque<std::string> pieces;  // waiting now
  // Typed while a wait goes on: at which time, and what.
  std::deque<std::pair<std::int64_t, std::string>> later;
  void type_at(std::int64_t time, std::string bytes) { later.emplace_back(time, std::move(bytes)); }
  bool closed = false;   // a wait finds the end
  bool hung_up = false;  // a read found the end
  std::int64_t now = 1000;
  int reads = 0;
  int waits = 0;
  int discards = 0;
};

class TerminalKeyboardTest : public testing::Test {
 protected:
  TypedKeys typed;
  int looks = 0;
  TerminalKeyboard keyboard{typed, [this] { ++looks; }, [this] { return typed.now; }};
};

TEST_F(TerminalKeyboardTest, PollsReadTheTerminalAtMostOncePerInterval) {
  for (int i = 0; i < 10000; ++i)
    EXPECT_EQ(keyboard.poll_key(), 0);
  EXPECT_EQ(typed.reads, 1);
  EXPECT_EQ(looks, 1);
  typed.now += TerminalKeyboard::look_interval_ms;
  for (int i = 0; i < PollPacer::polls_per_clock_check; ++i)
    keyboard.poll_key();
  EXPECT_EQ(typed.reads, 2);
}

TEST_F(TerminalKeyboardTest, SlowPollsEachLookAtTheClock) {
  keyboard.poll_key();
  int reads = typed.reads;
  // A poll every 10 ms, as during an equal stretch on a slow disk.
  for (int i = 0; i < 5; ++i) {
    typed.now += 10;
    keyboard.poll_key();
  }
  EXPECT_GE(typed.reads - reads, 4);
}

TEST_F(TerminalKeyboardTest, TypeAheadIsHandedOutOneKeyPerPoll) {
  typed.pieces = {"ab\x1b[Ac"};
  std::vector<int> codes(4);
  for (int& code : codes)
    code = keyboard.poll_key();
  EXPECT_EQ(codes, (std::vector<int>{'a', 'b', 0, 'c'}));
}

TEST_F(TerminalKeyboardTest, PollThatFindsALoneEscapeAnswersEscape) {
  typed.pieces = {"\x1b"};
  std::int64_t before = typed.now;
  EXPECT_EQ(keyboard.poll_key(), 27);
  EXPECT_GE(typed.now - before, KeyDecoder::escape_wait_ms);
}

TEST_F(TerminalKeyboardTest, PollThatFindsASplitSequenceAnswersOneExtendedKey) {
  typed.pieces = {"\x1b"};
  const std::int64_t start = typed.now;
  typed.type_at(start + 5, "[1;2");
  typed.type_at(start + 10, "D");
  // A 0 is also what a poll that finds nothing answers: the poll must have waited for the
  // whole sequence and read it.
  EXPECT_EQ(keyboard.poll_key(), 0);
  EXPECT_TRUE(typed.later.empty());
  EXPECT_TRUE(typed.pieces.empty());
  EXPECT_EQ(typed.now, start + 10);
  typed.now += TerminalKeyboard::look_interval_ms;
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(keyboard.poll_key(), 0);
}

TEST_F(TerminalKeyboardTest, WaitSkipsExtendedKeysAndFlushesFirst) {
  for (const char* key : {"\x1b[A", "\x1bOQ", "\x1b[6~", "q"})
    typed.type_at(typed.now + 100, key);
  EXPECT_EQ(keyboard.wait_key(), 'q');
  EXPECT_GE(looks, 1);
}

TEST_F(TerminalKeyboardTest, WaitEndsOnALoneEscapeAfterItsShortWait) {
  typed.type_at(typed.now + 5, "\x1b");
  EXPECT_EQ(keyboard.wait_key(), 27);
}

TEST_F(TerminalKeyboardTest, WaitReportsTheEndOfTheTerminal) {
  typed.closed = true;
  EXPECT_EQ(keyboard.wait_key(), input_ended);
}

TEST_F(TerminalKeyboardTest, HangUpDuringAScanEndsItAfterTheKeysAlreadyRead) {
  typed.pieces = {"a"};
  typed.hung_up = true;
  EXPECT_EQ(keyboard.poll_key(), 'a');
  EXPECT_EQ(keyboard.poll_key(), input_ended);
}

TEST_F(TerminalKeyboardTest, ManyPollsAtOnceReadTheTerminalOnceAndTakeOneKeyEach) {
  // Polled a moment ago: a single poll would not read the terminal again yet.
  keyboard.poll_key();
  int reads = typed.reads;
  typed.pieces = {"ab\x1b[Ac"};
  Polls polls = keyboard.poll_many(1000000000000);
  EXPECT_EQ(typed.reads - reads, 1);
  EXPECT_EQ(polls.count, 1000000000000);
  EXPECT_EQ(polls.key, 0);
  // Four keys went to the first four polls; the rest found nothing.
  EXPECT_EQ(keyboard.poll_key(), 0);
  EXPECT_TRUE(typed.pieces.empty());
}

TEST_F(TerminalKeyboardTest, ManyPollsStopAtTheOneThatFindsEscape) {
  keyboard.poll_key();
  typed.pieces = {"xy\x1b"};
  Polls polls = keyboard.poll_many(500);
  EXPECT_EQ(polls.count, 3);
  EXPECT_EQ(polls.key, 27);
  typed.pieces = {"z"};
  EXPECT_EQ(keyboard.poll_many(2).count, 2);
}

TEST_F(TerminalKeyboardTest, ManyPollsAfterAHangUpEndAfterTheKeysAlreadyRead) {
  typed.pieces = {"ab"};
  typed.hung_up = true;
  Polls polls = keyboard.poll_many(100);
  EXPECT_EQ(polls.count, 3);
  EXPECT_EQ(polls.key, input_ended);
}

TEST_F(TerminalKeyboardTest, FatalWaitThrowsAwayTypeAheadThenTakesAnyKey) {
  typed.pieces = {"xyz"};
  keyboard.poll_key();  // "x" is read and held, with "yz" behind it
  typed.pieces = {"more"};
  std::int64_t before = typed.now;
  typed.type_at(before + 10, "during the delay");
  typed.type_at(before + TerminalKeyboard::discard_delay_ms + 50, "\x1b[B");
  typed.type_at(before + TerminalKeyboard::discard_delay_ms + 60, "k");
  keyboard.discard_and_wait_any();
  EXPECT_GE(typed.now - before, TerminalKeyboard::discard_delay_ms);
  EXPECT_EQ(typed.discards, 1);
  // The arrow key ended the wait; the letter is still waiting.
  ASSERT_EQ(typed.later.size(), 1u);
  EXPECT_EQ(typed.later.front().second, "k");
}

// A paste far larger than the room the keys are read into, arriving during the pause: it
// is thrown away as it is read, and nothing grows.
TEST_F(TerminalKeyboardTest, FatalWaitThrowsAPasteAwayWithoutGrowing) {
  typed.pieces = {std::string(50000, 'p')};
  typed.closed = true;  // then the input ends: the wait is over
  allocations = 0;
  counting_allocations = true;
  keyboard.discard_and_wait_any();
  counting_allocations = false;
  EXPECT_TRUE(typed.pieces.empty());
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace device
