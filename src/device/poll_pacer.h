// Poll pacing: when a poll that is called very often reads the clock, and when output
// written from such a poll is flushed.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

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

// When output made as the scan goes (a listing, the rows side by side) is flushed from the
// scan's passes: at most once every interval_ms, so that output that comes slowly reaches
// its reader soon while fast output still goes in full blocks. The clock is read as
// PollPacer reads it: once every polls_per_clock_check passes, or at every pass while
// passes come slower than the interval.
class FlushPacer {
 public:
  static constexpr std::int64_t interval_ms = 50;
  static constexpr std::int64_t passes_per_clock_check = PollPacer::polls_per_clock_check;

  explicit FlushPacer(Clock clock) : pacer_(interval_ms, std::move(clock)) {}
  // Counts one pass; true when this pass should flush.
  bool due() {
    if (!pacer_.clock_due()) return false;
    std::int64_t now = pacer_.now();
    if (now - last_flush_ms_ < interval_ms) return false;
    last_flush_ms_ = now;
    return true;
  }

 private:
  PollPacer pacer_;
  std::int64_t last_flush_ms_ = 0;
};

}  // namespace device
