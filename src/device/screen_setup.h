// The terminal screen set up on the real terminal: the output area as its scrolling
// region, kept in step with resizes and resumes, or plain lines where the terminal takes
// no control sequence; and the sink that writes to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "device/console.h"
#include "device/terminal_screen.h"
#include "platform/terminal_session.h"

namespace device {

// Standard output on a terminal. While a write is under way a signal may cut it short
// anywhere, so until the screen reports where it stands the line counts as open.
class TerminalSink final : public OutputSink {
 public:
  explicit TerminalSink(platform::TerminalSession& terminal) : terminal_(terminal) {}
  void write(const char* data, std::size_t size) override;

 private:
  platform::TerminalSession& terminal_;
};

// The output area is every row but the last; the terminal scrolls it by itself. In the
// plain mode nothing is asked of the terminal and nothing set on it: the lines, their
// glyphs and their CR LF are all it receives, and the terminal scrolls as it will.
class ScreenSetup {
 public:
  enum class Mode { region, plain };

  explicit ScreenSetup(platform::TerminalSession& terminal);

  TerminalScreen& screen() { return *screen_; }

 private:
  // Makes every row but the last the scrolling region; returns where the cursor was.
  std::optional<platform::CursorPosition> set_output_area();
  // Runs after each flush: a resize or a stop and resume moves what the screen knows.
  void follow_terminal();

  platform::TerminalSession& terminal_;
  std::unique_ptr<TerminalScreen> screen_;
};

}  // namespace device
