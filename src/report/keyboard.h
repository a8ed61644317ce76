// The keyboard: one poll at a time, never waiting while standard input is a terminal,
// one byte per poll while it is redirected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace report {

// Milliseconds on a steady clock; replaceable so that tests need not sleep.
using Clock = std::function<std::int64_t()>;

constexpr int esc_key = 27;
// What a poll gives when redirected standard input has reached its end.
constexpr int input_ended = -1;

// What a run of polls gave: how many were made, and the key of the last one.
struct Polls {
  std::int64_t count = 0;
  int key = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The code of the next waiting key, 0 when nothing usable is waiting, or input_ended.
  virtual int poll_key() = 0;
  // Up to count polls, one after the other, ending early after one that gives ESC or
  // input_ended. Each behaves as poll_key would; a keyboard may make them in one go.
  virtual Polls poll_many(std::int64_t count);
  // Polls until a key with a non-zero code arrives, or the input ends.
  virtual int wait_key();
  // Throws away what has been typed, then waits for any one key.
  virtual void discard_and_wait_any();
};

// Standard input redirected from a file, a pipe or a device: each poll takes one byte,
// read in blocks so that most polls cost no system call.
class RedirectedKeyboard final : public Keyboard {
 public:
  // before_wait runs before a read that would block (the caller flushes its output).
  RedirectedKeyboard(int fd, std::function<void()> before_wait);
  int poll_key() override;
  // Takes the bytes of many polls at once (none from the zero device).
  Polls poll_many(std::int64_t count) override;
  // Flushes first, whatever the input holds. Input that gives only "no key" bytes (the
  // zero device, say) is read in bursts with rests between them, so that the wait costs
  // next to nothing; a key within a burst is taken at once.
  int wait_key() override;

  static constexpr std::int64_t no_key_burst = 4096;
  static constexpr std::int64_t rest_ms = 10;

 private:
  int refill();

  int fd_;
  std::function<void()> before_wait_;
  bool endless_zeros_;  // no byte of it is ever anything but 0
  unsigned char buffer_[1 << 16];
  std::size_t next_ = 0;
  std::size_t size_ = 0;
};

// Decides, poll by poll, when to read the clock: after a number of polls, so that most
// polls read nothing, or at every poll while polls come slower than interval_ms apart.
class PollPacer {
 public:
  static constexpr int polls_per_clock_check = 64;

  PollPacer(std::int64_t interval_ms, Clock clock)
      : interval_ms_(interval_ms), clock_(std::move(clock)) {}
  // Counts one poll; true when this poll should read the clock.
  bool clock_due() { return --countdown_ <= 0; }
  // Reads the clock and sets how many polls go by until the next reading.
  std::int64_t now() {
    std::int64_t now = clock_();
    countdown_ = now - last_reading_ms_ > interval_ms_ ? 1 : polls_per_clock_check;
    last_reading_ms_ = now;
    return now;
  }

 private:
  std::int64_t interval_ms_;
  Clock clock_;
  int countdown_ = 0;
  std::int64_t last_reading_ms_ = 0;
};

// Another keyboard whose polls also flush the output now and then, so that a screen
// never lags behind a scan whose keys come from elsewhere.
class FlushingKeyboard final : public Keyboard {
 public:
  // flush runs at most once every interval_ms of polls, and before every wait.
  FlushingKeyboard(Keyboard& keys, std::function<void()> flush, std::int64_t interval_ms,
                   Clock clock);
  int poll_key() override;
  Polls poll_many(std::int64_t count) override;
  int wait_key() override;
  void discard_and_wait_any() override;

 private:
  void flush_when_due();

  Keyboard& keys_;
  std::function<void()> flush_;
  std::int64_t interval_ms_;
  PollPacer pacer_;
  std::int64_t last_flush_ms_ = 0;
};

}  // namespace report
