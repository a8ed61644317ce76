// The status line of a long scan: what it says (the offset reached, the range's end, the
// share done, the rate, the time left; only the bytes compared and the rate while the end
// is not known) and when it is drawn, from the scan's own passes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "device/poll_pacer.h"
#include "report/scan_observer.h"

namespace report {

// The end of a range that reaches as far as two streams go, neither of them ended yet.
constexpr std::int64_t unknown_end = -1;

struct ScanProgress {
  std::int64_t start_offset = 0;  // where the scan began
  std::int64_t reached = 0;       // the offset the scan has come to
  std::int64_t end_offset = 0;    // the range's end, inclusive; or unknown_end
  std::int64_t elapsed_ms = 0;    // time spent scanning so far
  // The bytes both ends have read to digest them, for a file on another host; -1: none.
  std::int64_t digested = -1;
};

// "12.0 GB": below 1000 bytes the count itself, else one decimal of the largest unit of
// 1000 that keeps the whole part below 1000.
std::string size_text(std::int64_t bytes);

// The line for a terminal of this many columns: never more than columns - 1 characters,
// so that it never reaches the last column. The last parts go first when it is too wide.
std::string status_text(const ScanProgress& progress, std::int64_t columns, bool esc_aborts);

// Where the status line shows: a terminal's last row, or a line of standard error.
class StatusTarget {
 public:
  virtual ~StatusTarget() = default;
  // The width of the terminal it shows on, as it is now.
  virtual std::int64_t columns() = 0;
  // Draws text in place of what the line showed.
  virtual void show(std::string_view text) = 0;
  // Leaves the line empty.
  virtual void erase() = 0;
  // The line shown has to be drawn again even with the same text (the terminal changed
  // its size since).
  virtual bool stale() { return false; }
};

// Follows the scan's passes.
class StatusLine final : public ScanObserver {
 public:
  static constexpr std::int64_t first_after_ms = 1000;
  static constexpr std::int64_t redraw_interval_ms = 200;
  // Passes between readings of the clock while passes come quickly.
  static constexpr std::int64_t passes_per_clock_check = device::PollPacer::polls_per_clock_check;

  // Started when the scan starts. end_offset may be unknown_end.
  StatusLine(StatusTarget& target, device::Clock clock, std::int64_t start_offset,
             std::int64_t end_offset, bool esc_aborts);
  ~StatusLine() override;
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Called once a pass with the offset reached: most calls only count.
  void reached(std::int64_t offset) override {
    if (pacer_.clock_due()) check(offset);
  }
  // The line also tells the bytes digested at both ends, as digested says them (a file on
  // another host).
  void set_digested(std::function<std::int64_t()> digested) { digested_ = std::move(digested); }
  // However the scan ended, the line goes.
  void ended(Flow, std::int64_t) override { end(); }

  // Around a wait for the user (a page pause): the line is erased before and drawn again
  // at the first pass after; the time waited is not scanning time. A pause begun while
  // one is under way is part of it; nothing is drawn until the resume.
  void pause();
  void resume();

  // The line is erased for good (the end of the run, every way out).
  void end();

 private:
  void check(std::int64_t offset);

  StatusTarget& target_;
  device::Clock clock_;
  std::function<std::int64_t()> digested_;
  std::int64_t start_offset_;
  std::int64_t end_offset_;
  bool esc_aborts_;
  std::int64_t started_ms_;
  device::PollPacer pacer_;
  std::int64_t last_draw_ms_ = 0;
  std::int64_t paused_ms_ = 0;  // time spent in pauses that have ended
  std::optional<std::int64_t> pause_started_ms_;
  bool shown_ = false;
  bool ended_ = false;
  std::string text_;
  std::int64_t text_columns_ = 0;
};

}  // namespace report
