#include "device/screen_setup.h"

#include <algorithm>

#include "platform/locale.h"
#include "platform/output.h"
#include "platform/status_line_printer.h"

namespace device {

namespace {

// The one place that decides how the screen is driven.
ScreenSetup::Mode mode_for_terminal() {
  return platform::terminal_takes_control_sequences() ? ScreenSetup::Mode::region
                                                      : ScreenSetup::Mode::plain;
}

}  // namespace

void TerminalSink::write(const char* data, std::size_t size) {
  terminal_.set_line_open(true);
  terminal_.set_region_again_if_due();
  platform::status_line_printer().write(platform::standard_output, data, size);
}

ScreenSetup::ScreenSetup(platform::TerminalSession& terminal) : terminal_(terminal) {
  GlyphSet glyphs = platform::locale_uses_utf8() ? GlyphSet::utf8 : GlyphSet::ascii;
  // Without the cursor query the output starts where a command's output does, at the
  // start of a line.
  bool plain = mode_for_terminal() == Mode::plain;
  std::optional<platform::CursorPosition> cursor;
  if (!plain) cursor = set_output_area();
  screen_ = std::make_unique<TerminalScreen>(cursor ? cursor->column : Column::first(), glyphs,
                                             [this, plain](bool line_open) {
                                               terminal_.set_line_open(line_open);
                                               if (!plain) follow_terminal();
                                             });
}

std::optional<platform::CursorPosition> ScreenSetup::set_output_area() {
  std::optional<platform::TerminalSize> size = platform::terminal_size(platform::standard_output);
  std::optional<platform::CursorPosition> cursor =
      terminal_.query_cursor(platform::TerminalSession::answer_wait_ms);
  // A terminal that tells no size (0 by 0: a serial console, some containers) is asked
  // for it; one that does not answer either gets no region, only lines that scroll it
  // whole, as a region of an assumed size could leave the cursor below it.
  if (!size && cursor) size = terminal_.query_size(platform::TerminalSession::answer_wait_ms);
  if (size && size->last_row > platform::Row::first())
    terminal_.set_scrolling_region(size->last_row - 1);
  return cursor;
}

void ScreenSetup::follow_terminal() {
  std::optional<platform::CursorPosition> cursor;
  if (terminal_.consume_resized()) {
    cursor = set_output_area();
    terminal_.consume_resumed();
  } else if (terminal_.consume_resumed()) {
    cursor = terminal_.query_cursor(platform::TerminalSession::answer_wait_ms);
  }
  if (cursor) screen_->cursor_moved_to(cursor->column);
}

}  // namespace device
