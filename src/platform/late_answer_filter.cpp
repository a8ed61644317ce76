/*
 * Holds terminal bytes in the order they arrived and cuts cursor reports out of them while answers
 * are due. Bytes enter through add, cut_answers removes complete reports, and give hands out what
 * givable allows. All times passed in must come from one clock, as they are compared with each
 * other.
 */
#include "platform/late_answer_filter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace platform {

void LateAnswerFilter::add(const char* bytes, std::size_t count, std::int64_t now_ms) {
  if (count == 0) return;
  held_.append(bytes, std::min(count, room_left()));
  last_arrival_ms_ = now_ms;
}

void LateAnswerFilter::query_sent(std::int64_t now_ms) {
  ++answers_due_;
  answer_window_end_ms_ = now_ms + answer_window_ms;
}

void LateAnswerFilter::cut_answers() {
  while (answers_due_ > 0) {
    std::optional<CursorPosition> answer = cut_cursor_report(held_);
    if (!answer) return;
    --answers_due_;
    last_answer_ = answer;
    typed_before_query_ = std::min(typed_before_query_, held_.size());
  }
}

bool LateAnswerFilter::answer_looked_for(std::int64_t now_ms) {
  if (answers_due_ > 0 && now_ms >= answer_window_end_ms_) answers_due_ = 0;
  return answers_due_ > 0;
}

std::int64_t LateAnswerFilter::hold_end_ms() const {
  // With the last byte at 900 and the window ending at 1000, the hold ends at 1000, not at 1150.
  return std::min(last_arrival_ms_ + answer_gap_ms, answer_window_end_ms_);
}

std::size_t LateAnswerFilter::givable(std::int64_t now_ms) {
  if (!answer_looked_for(now_ms) || now_ms >= hold_end_ms()) return held_.size();
  // Only the last ESC can start an unfinished report: for x, ESC, [5 start is 1, so x is given and
  // the rest held.
  std::size_t start = held_.rfind('\x1b');
  if (start == std::string::npos || start < typed_before_query_ ||
      match_cursor_report(std::string_view(held_).substr(start)).kind !=
          CursorReportMatch::Kind::incomplete)
    return held_.size();
  return start;
}

std::size_t LateAnswerFilter::give(unsigned char* buffer, std::size_t size, std::int64_t now_ms) {
  std::size_t count = std::min(size, givable(now_ms));
  std::memcpy(buffer, held_.data(), count);
  held_.erase(0, count);
  typed_before_query_ -= std::min(typed_before_query_, count);
  return count;
}

void LateAnswerFilter::drop_bytes() {
  held_.clear();
  typed_before_query_ = 0;
}

void LateAnswerFilter::clear() {
  drop_bytes();
  answers_due_ = 0;
  last_answer_.reset();
}

}  // namespace platform
