// The console writer on the terminal screen, fed any texts and numbers: what reaches the
// terminal is only glyphs, line ends, bells, cursor moves and row clears inside the output
// area, no glyph is written past column 80 (where the terminal would wrap by itself), the
// last row is never written, and the writer's column agrees with the terminal's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "report/console.h"
#include "report/cp437.h"
#include "report/difference_line.h"
#include "report/terminal_screen.h"

namespace {

[[noreturn]] void fail() {
  std::abort();
}

// The terminal as the screen drives it: a scrolling region of rows 1 to area_rows, the
// cursor inside it, and column 81 for a line that is full.
struct ModelTerminal {
  std::int64_t area_rows;
  std::int64_t row;
  std::int64_t column;
  const std::array<report::Glyph, 256>& glyphs;

  // The length of the glyph at the front of bytes, or 0 when none matches.
  std::size_t glyph_at(std::string_view bytes) const {
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first >= 32 && first < 127) return 1;  // printable ASCII stands for itself
    std::size_t best = 0;
    for (const report::Glyph& glyph : glyphs) {
      std::string_view text(glyph.bytes, glyph.size);
      if (text.size() > best && bytes.substr(0, text.size()) == text) best = text.size();
    }
    return best;
  }

  // Reads "ESC [ row ; column H", "ESC [ row H" or "ESC [ 2 K"; returns its length.
  std::size_t sequence_at(std::string_view bytes) {
    if (bytes.size() < 3 || bytes[1] != '[') fail();
    std::size_t i = 2;
    std::int64_t numbers[2] = {0, 0};
    int count = 0;
    for (; count < 2; ++count) {
      std::size_t first_digit = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - first_digit < 8)
        numbers[count] = numbers[count] * 10 + (bytes[i++] - '0');
      if (i == first_digit) fail();
      if (i < bytes.size() && bytes[i] == ';' && count == 0) {
        ++i;
        continue;
      }
      ++count;
      break;
    }
    if (i >= bytes.size()) fail();
    if (bytes[i] == 'K') {
      if (count != 1 || numbers[0] != 2) fail();
      return i + 1;
    }
    if (bytes[i] != 'H') fail();
    std::int64_t new_column = count == 2 ? numbers[1] : 1;
    if (numbers[0] < 1 || numbers[0] > area_rows || new_column < 1 || new_column > 80) fail();
    row = numbers[0];
    column = new_column;
    return i + 1;
  }

  void take(std::string_view bytes) {
    while (!bytes.empty()) {
      if (bytes.substr(0, 2) == "\r\n") {
        column = 1;
        row = std::min(row + 1, area_rows);
        bytes.remove_prefix(2);
      } else if (bytes[0] == '\a') {
        bytes.remove_prefix(1);
      } else if (bytes[0] == '\x1b') {
        bytes.remove_prefix(sequence_at(bytes));
      } else {
        std::size_t length = glyph_at(bytes);
        if (length == 0 || column > 80) fail();
        ++column;
        bytes.remove_prefix(length);
      }
    }
  }
};

class TerminalSink final : public report::OutputSink {
 public:
  explicit TerminalSink(ModelTerminal& terminal) : terminal_(terminal) {}
  void write(const char* data, std::size_t size) override {
    terminal_.take(std::string_view(data, size));
  }

 private:
  ModelTerminal& terminal_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  std::int64_t area_rows = 1 + in.byte() % 40;
  report::GlyphSet set = in.byte() % 2 ? report::GlyphSet::utf8 : report::GlyphSet::ascii;
  std::int64_t start_row = in.byte() % 48;
  std::int64_t start_column = in.byte() % 90;
  report::TerminalScreen screen(area_rows, start_row, start_column, set);
  ModelTerminal terminal{area_rows, std::clamp<std::int64_t>(start_row, 1, area_rows),
                         screen.column(), report::glyph_table(set)};
  TerminalSink sink(terminal);
  report::Console console(sink, &screen);

  auto check_cursor = [&] {
    // After a cursor move to a full line the terminal stands on column 80, the screen
    // on 81: both put the next glyph on a new row.
    if (std::min<std::int64_t>(terminal.column, 80) != std::min<std::int64_t>(console.column(), 80))
      fail();
  };
  while (!in.empty()) {
    switch (in.byte() % 10) {
      case 0:
        console.put_text(in.counted());
        break;
      case 1:
        console.put_line(in.counted());
        break;
      case 2:
        console.put_number(static_cast<std::int64_t>(in.word()));
        break;
      case 3:
        report::put_difference_line(console, static_cast<std::int64_t>(in.word()), in.byte(),
                                    in.byte());
        break;
      case 4:
        console.beep();
        break;
      case 5:
        console.put_line_end();
        break;
      case 6:
        console.put_unfitted(in.counted());
        break;
      case 7: {
        // The terminal was resized: a new output area, the cursor where it reports.
        console.flush();
        check_cursor();
        std::int64_t rows = 1 + in.byte() % 40;
        screen.area_changed(rows);
        terminal.area_rows = rows;
        terminal.row = std::min(terminal.row, rows);
        check_cursor();
        break;
      }
      case 8: {
        // Stopped and resumed: the cursor is wherever the terminal reports.
        console.flush();
        std::int64_t row = in.byte() % 48;
        screen.cursor_moved_to(row, in.byte() % 90);
        terminal.row = std::clamp<std::int64_t>(row, 1, terminal.area_rows);
        terminal.column = screen.column();
        break;
      }
      default:
        console.flush();
        check_cursor();
        break;
    }
  }
  console.flush();
  check_cursor();
  return 0;
}
