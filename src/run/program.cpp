#include "run/program.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "report/console.h"
#include "report/keyboard.h"
#include "report/terminal_keyboard.h"
#include "report/terminal_screen.h"
#include "run/run.h"

namespace run {

namespace {

constexpr std::int64_t cursor_answer_ms = 250;
constexpr platform::TerminalSize usual_size = {25, 80};

// Standard output on a terminal. While a write is under way a signal may cut it short
// anywhere, so until the screen reports where it stands the line counts as open.
class TerminalSink final : public report::OutputSink {
 public:
  explicit TerminalSink(platform::TerminalSession& terminal) : terminal_(terminal) {}
  void write(const char* data, std::size_t size) override {
    terminal_.set_line_open(true);
    platform::write_all(platform::standard_output, data, size);
  }

 private:
  platform::TerminalSession& terminal_;
};

// The output area is every row but the last; the terminal scrolls it by itself.
class ScreenSetup {
 public:
  explicit ScreenSetup(platform::TerminalSession& terminal) : terminal_(terminal) {
    std::optional<platform::CursorPosition> cursor = take_area();
    platform::CursorPosition start = cursor.value_or(platform::CursorPosition{area_rows_, 1});
    report::GlyphSet glyphs =
        platform::locale_uses_utf8() ? report::GlyphSet::utf8 : report::GlyphSet::ascii;
    screen_ = std::make_unique<report::TerminalScreen>(area_rows_, start.row, start.column, glyphs,
                                                       [this](bool line_open) {
                                                         terminal_.set_line_open(line_open);
                                                         follow_terminal();
                                                       });
  }

  report::TerminalScreen& screen() { return *screen_; }

 private:
  // Makes every row but the last the scrolling region; returns where the cursor was.
  std::optional<platform::CursorPosition> take_area() {
    platform::TerminalSize size =
        platform::terminal_size(platform::standard_output).value_or(usual_size);
    area_rows_ = std::max<std::int64_t>(size.rows - 1, 1);
    std::optional<platform::CursorPosition> cursor = terminal_.query_cursor(cursor_answer_ms);
    if (size.rows > 1) terminal_.set_scrolling_region(area_rows_);
    return cursor;
  }

  // Runs after each flush: a resize or a stop and resume moves what the screen knows.
  void follow_terminal() {
    std::optional<platform::CursorPosition> cursor;
    if (terminal_.consume_resized()) {
      cursor = take_area();
      screen_->area_changed(area_rows_);
      terminal_.consume_resumed();
    } else if (terminal_.consume_resumed()) {
      cursor = terminal_.query_cursor(cursor_answer_ms);
    }
    if (cursor) screen_->cursor_moved_to(cursor->row, cursor->column);
  }

  platform::TerminalSession& terminal_;
  std::int64_t area_rows_ = 1;
  std::unique_ptr<report::TerminalScreen> screen_;
};

void run_with(std::string_view command_tail, platform::TerminalSession& terminal,
              bool input_is_terminal, bool output_is_terminal) {
  report::DescriptorSink redirected_output(platform::standard_output);
  TerminalSink terminal_output(terminal);
  std::optional<ScreenSetup> setup;
  if (output_is_terminal) setup.emplace(terminal);
  report::Console console(
      setup ? static_cast<report::OutputSink&>(terminal_output) : redirected_output,
      setup ? &setup->screen() : nullptr);
  auto flush = [&console] { console.flush(); };

  std::unique_ptr<report::Keyboard> keys;
  std::unique_ptr<report::Keyboard> keyboard;
  if (input_is_terminal) {
    keyboard = std::make_unique<report::TerminalKeyboard>(terminal, flush);
  } else {
    keys = std::make_unique<report::RedirectedKeyboard>(platform::standard_input, flush);
    keyboard = output_is_terminal ? std::make_unique<report::FlushingKeyboard>(
                                        *keys, flush, platform::steady_milliseconds)
                                  : std::move(keys);
  }
  run_sequence(command_tail, {console, *keyboard, compare::posix_file_layer(),
                              input_is_terminal && output_is_terminal});
  console.flush();
}

}  // namespace

int run_program(int argc, char** argv) {
  platform::fill_closed_standard_descriptors();
  platform::ignore_broken_pipe();
  bool input_is_terminal = platform::is_terminal(platform::standard_input);
  bool output_is_terminal = platform::is_terminal(platform::standard_output);
  platform::TerminalSession terminal;
  if (input_is_terminal || output_is_terminal) {
    terminal.begin(input_is_terminal ? platform::standard_input : -1,
                   output_is_terminal ? platform::standard_output : -1);
  }
  try {
    run_with(platform::command_tail(argc, argv), terminal, input_is_terminal, output_is_terminal);
  } catch (...) {
    terminal.restore();
    throw;
  }
  terminal.restore();
  return 0;
}

}  // namespace run
