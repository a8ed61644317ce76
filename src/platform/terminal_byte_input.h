// The bytes typed at the terminal of the session, read without waiting (the device layer
// makes keys of them), and the terminal's answers to cursor queries taken out from among
// them, however late they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cursor_report.h"
#include "platform/key_input.h"
#include "platform/late_answer_filter.h"

namespace platform {

// Reads the input terminal of the terminal session (terminal_signals.h). An answer to a
// cursor query that comes after the query stopped waiting for it (a slow link) is still
// taken out of the keys for a while (LateAnswerFilter): it is never a key, and the end of
// the session waits for it, so that it is not left for the shell.
class TerminalByteInput final : public KeyInput {
 public:
  TerminalByteInput() = default;
  TerminalByteInput(const TerminalByteInput&) = delete;
  TerminalByteInput& operator=(const TerminalByteInput&) = delete;

  std::size_t read_now(unsigned char* buffer, std::size_t size) override;
  InputState wait(std::int64_t timeout_ms) override;
  void discard() override;
  bool ended() const override { return hung_up_; }

  // Takes the room for the bytes read up front, when the session begins (not before: the
  // process must not fail to allocate before it can report that it did).
  void make_room();

  // A cursor query is about to be sent: what the terminal holds now was typed before it,
  // and is keys whatever it looks like.
  void query_to_be_sent();
  // A cursor query has just been sent.
  void query_sent();
  // Reads until the answer to the query just sent arrives or timeout_ms pass. Bytes typed
  // meanwhile are kept for read_now.
  std::optional<CursorPosition> read_cursor_report(std::int64_t timeout_ms);
  // Waits for the answers still looked for, at most until their time is up, and takes
  // them out of the terminal's input. Allocates nothing (the out-of-memory path ends here).
  void take_late_answers();

  // Forgets what was read and not yet taken (the session ends).
  void clear();

 private:
  // Reads what the terminal holds, as far as the room taken up front allows, and takes
  // the answers looked for out of what is held.
  void fill();
  void read_waiting();

  LateAnswerFilter filter_;
  bool hung_up_ = false;
};

}  // namespace platform
