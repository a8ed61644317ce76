// The raw keyboard of the terminal session: bytes as typed, read without waiting, and the
// terminal's answers to queries picked out from among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cursor_report.h"
#include "platform/key_input.h"

namespace platform {

// Reads the input terminal of the terminal session (terminal_signals.h).
class TerminalKeys final : public KeyInput {
 public:
  TerminalKeys() = default;
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  std::size_t read_now(unsigned char* buffer, std::size_t size) override;
  InputState wait(std::int64_t timeout_ms) override;
  void discard() override;
  bool ended() const override { return hung_up_; }

  // Reads until the answer to a cursor query arrives or timeout_ms pass. Bytes typed
  // meanwhile are kept for read_now.
  std::optional<CursorPosition> read_cursor_report(std::int64_t timeout_ms);

  // Forgets what was read and not yet taken (the session ends).
  void clear();

 private:
  std::string type_ahead_;  // read while waiting for the cursor report
  bool hung_up_ = false;
};

}  // namespace platform
