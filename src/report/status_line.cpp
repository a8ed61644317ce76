#include "report/status_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace report {

namespace {

constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};

// Every double below this converts to a 64-bit whole number; 2^63 itself does not.
constexpr double past_whole_numbers = 0x1p63;

// A rate past any count of bytes (holes passed over in no time) is the largest count.
std::int64_t whole_rate(double rate) {
  return rate < past_whole_numbers ? static_cast<std::int64_t>(rate) : INT64_MAX;
}

// Empty when the time cannot be told: a rate so near zero that it is past counting.
std::string time_left_text(double seconds) {
  // Also false for a NaN.
  if (!(seconds < past_whole_numbers)) return {};
  auto whole = static_cast<std::int64_t>(std::ceil(seconds));
  if (whole < 60) return std::to_string(std::max<std::int64_t>(whole, 1)) + " s left";
  std::int64_t minutes = (whole + 30) / 60;
  if (minutes < 60) return std::to_string(minutes) + " min left";
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min left";
}

}  // namespace

std::string size_text(std::int64_t bytes) {
  if (bytes < 1000) return std::to_string(std::max<std::int64_t>(bytes, 0)) + " B";
  std::int64_t unit = 1000;
  std::size_t index = 0;
  while (index + 1 < std::size(units) && bytes / unit >= 1000) {
    unit *= 1000;
    ++index;
  }
  // Tenths, rounded down, so that 999.96 GB never shows as 1000.0 GB.
  std::int64_t tenths = bytes / (unit / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[index];
}

std::string status_text(const ScanProgress& progress, std::int64_t columns, bool esc_aborts) {
  std::vector<std::string> parts;
  double done = static_cast<double>(progress.reached - progress.start_offset);
  // Without an end there is no total to tell, nor a share of it or a time left.
  const bool end_known = progress.end_offset != unknown_end;
  double total = std::max(static_cast<double>(progress.end_offset - progress.start_offset), 1.0);
  if (end_known) {
    parts.push_back(size_text(progress.reached) + " of " + size_text(progress.end_offset));
    double share = std::clamp(done / total, 0.0, 1.0);
    parts.push_back(std::to_string(static_cast<int>(share * 100)) + "%");
  } else {
    parts.push_back(size_text(progress.reached - progress.start_offset));
  }
  if (progress.digested >= 0) parts.push_back(size_text(progress.digested) + " digested");
  if (progress.elapsed_ms > 0 && done > 0) {
    double rate = done * 1000 / static_cast<double>(progress.elapsed_ms);
    parts.push_back(size_text(whole_rate(rate)) + "/s");
    std::string time_left = end_known && done < total ? time_left_text((total - done) / rate) : "";
    if (!time_left.empty()) parts.push_back(std::move(time_left));
  }
  if (esc_aborts) parts.push_back("ESC aborts");

  auto room = static_cast<std::size_t>(std::max<std::int64_t>(columns - 1, 0));
  std::string text;
  for (const std::string& part : parts) {
    std::string longer = text + (text.empty() ? " " : "   ") + part;
    if (longer.size() > room && !text.empty()) break;
    text = std::move(longer);
  }
  if (text.size() > room) text.resize(room);
  return text;
}

StatusLine::StatusLine(StatusTarget& target, device::Clock clock, std::int64_t start_offset,
                       std::int64_t end_offset, bool esc_aborts)
    : target_(target),
      clock_(std::move(clock)),
      start_offset_(start_offset),
      end_offset_(end_offset),
      esc_aborts_(esc_aborts),
      started_ms_(clock_()),
      pacer_(redraw_interval_ms, clock_) {}

StatusLine::~StatusLine() {
  end();
}

void StatusLine::check(std::int64_t offset) {
  // While passes come slower than the redraw interval the clock is read at every pass.
  std::int64_t now = pacer_.now();
  if (ended_ || pause_started_ms_) return;
  std::int64_t elapsed = now - started_ms_ - paused_ms_;
  if (elapsed <= first_after_ms) return;
  if (shown_ && now - last_draw_ms_ < redraw_interval_ms) return;
  last_draw_ms_ = now;
  std::int64_t columns = target_.columns();
  std::string text =
      status_text({start_offset_, offset, end_offset_, elapsed, digested_ ? digested_() : -1},
                  columns, esc_aborts_);
  if (shown_ && text == text_ && columns == text_columns_ && !target_.stale()) return;
  target_.show(text);
  text_ = std::move(text);
  text_columns_ = columns;
  shown_ = true;
}

void StatusLine::pause() {
  if (ended_) return;
  if (!pause_started_ms_) pause_started_ms_ = clock_();
  if (shown_) target_.erase();
  shown_ = false;
}

void StatusLine::resume() {
  if (ended_ || !pause_started_ms_) return;
  paused_ms_ += clock_() - *pause_started_ms_;
  pause_started_ms_.reset();
  pacer_.read_at_next();
}

void StatusLine::end() {
  if (ended_) return;
  ended_ = true;
  if (shown_) target_.erase();
  shown_ = false;
}

}  // namespace report
