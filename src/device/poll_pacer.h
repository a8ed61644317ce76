// Poll pacing: when a poll that is called very often reads the clock.
#pragma once

#include <cstdint>
#include <functional>

namespace device {

// Milliseconds on a steady clock; replaceable so that tests need not sleep.
using Clock = std::function<std::int64_t()>;

// Decides, poll by poll, when to read the clock: after a number of polls, so that most
// polls read nothing, or at every poll while polls come slower than interval_ms apart.
class PollPacer {
 public:
  static constexpr int polls_per_clock_check = 64;

  PollPacer(std::int64_t interval_ms, Clock clock)
      : interval_ms_(interval_ms), clock_(std::move(clock)) {}
  // Counts one poll; true when this poll should read the clock.
  bool clock_due() { return --countdown_ <= 0; }
  // The next poll reads the clock, whatever the count.
  void read_at_next() { countdown_ = 0; }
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

}  // namespace device
