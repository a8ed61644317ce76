// The bytes read from a terminal and the answers to cursor queries among them: which bytes
// are keys, which are an answer to take out, and which wait to tell, by the clock alone,
// without reading anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cursor_report.h"

namespace platform {

// An answer that comes after its query stopped waiting for it (a slow link) is still taken
// out of the keys for a while, whole or in pieces. Allocates nothing after make_room.
class LateAnswerFilter {
 public:
  // How long after a query its answer is still looked for.
  static constexpr std::int64_t answer_window_ms = 1000;
  // How long the start of an answer (ESC, ESC [ 12, ...) waits for the rest of itself
  // while an answer is looked for; then it is keys.
  static constexpr std::int64_t answer_gap_ms = 250;

  // Takes the room for the bytes held up front.
  void make_room(std::size_t room) { held_.reserve(room); }
  // How many more bytes add may take.
  std::size_t room_left() const { return held_.capacity() - held_.size(); }
  // Bytes read at now_ms, at most room_left().
  void add(const char* bytes, std::size_t count, std::int64_t now_ms);

  // A cursor query is about to be sent: the bytes held now were typed before it, and are
  // keys whatever they look like.
  void query_to_be_sent() { typed_before_query_ = held_.size(); }
  void query_sent(std::int64_t now_ms);
  // Takes the answers looked for out of the bytes held; the last one is kept.
  void cut_answers();
  // Whether an answer is still looked for; one whose time is up no longer is.
  bool answer_looked_for(std::int64_t now_ms);
  std::int64_t answers_due() const { return answers_due_; }
  std::int64_t window_end_ms() const { return answer_window_end_ms_; }

  // How many of the bytes held are keys at now_ms: all but the start of an answer that may
  // still be completed.
  std::size_t givable(std::int64_t now_ms);
  // Moves up to size of the givable bytes to buffer; returns the count.
  std::size_t give(unsigned char* buffer, std::size_t size, std::int64_t now_ms);
  // Whether bytes are held back; when they become keys.
  bool holding() const { return !held_.empty(); }
  std::int64_t hold_end_ms() const;

  // The last answer taken since forget_answer.
  const std::optional<CursorPosition>& last_answer() const { return last_answer_; }
  void forget_answer() { last_answer_.reset(); }

  // Throws away the bytes held (answers stay looked for).
  void drop_bytes();
  // Forgets everything (the session ends).
  void clear();

 private:
  std::string held_;  // read from the terminal, not yet given
  // The first bytes of held_, read before the last query was sent: no answer's start.
  std::size_t typed_before_query_ = 0;
  std::int64_t answers_due_ = 0;
  std::int64_t answer_window_end_ms_ = 0;
  std::int64_t last_arrival_ms_ = 0;
  std::optional<CursorPosition> last_answer_;
};

}  // namespace platform
