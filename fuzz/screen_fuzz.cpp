// The console writer on the terminal screen, fed any texts and numbers: what reaches the
// terminal is only glyphs, line ends and bells, no glyph is written past column 80 (where
// the terminal would wrap by itself), and the writer's column agrees with the terminal's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/console.h"
#include "device/cp437.h"
#include "device/terminal_screen.h"
#include "fuzz_input.h"
#include "report/difference_line.h"

namespace {

[[noreturn]] void fail() {
  std::abort();
}

// The terminal as the screen drives it: glyphs, line ends and bells only, and column 81
// for a line that is full.
struct ModelTerminal {
  std::int64_t column;
  const std::array<device::Glyph, 256>& glyphs;

  // The length of the glyph at the front of bytes, or 0 when none matches.
  std::size_t glyph_at(std::string_view bytes) const {
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first >= 32 && first < 127) return 1;  // printable ASCII stands for itself
    std::size_t best = 0;
    for (const device::Glyph& glyph : glyphs) {
      std::string_view text(glyph.bytes, glyph.size);
      if (text.size() > best && bytes.substr(0, text.size()) == text) best = text.size();
    }
    return best;
  }

  void take(std::string_view bytes) {
    while (!bytes.empty()) {
      if (bytes.substr(0, 2) == "\r\n") {
        column = 1;
        bytes.remove_prefix(2);
      } else if (bytes[0] == '\a') {
        bytes.remove_prefix(1);
      } else {
        std::size_t length = glyph_at(bytes);
        if (length == 0 || column > 80) fail();
        ++column;
        bytes.remove_prefix(length);
      }
    }
  }
};

class TerminalSink final : public device::OutputSink {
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
  device::GlyphSet set = in.byte() % 2 ? device::GlyphSet::utf8 : device::GlyphSet::ascii;
  platform::Column start_column(in.byte() % 90);
  device::TerminalScreen screen(start_column, set);
  ModelTerminal terminal{screen.column().number(), device::glyph_table(set)};
  TerminalSink sink(terminal);
  device::Console console(sink, &screen);

  auto check_cursor = [&] {
    if (terminal.column != console.column().number()) fail();
  };
  while (!in.empty()) {
    switch (in.byte() % 9) {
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
        // Stopped and resumed, or resized: the cursor is wherever the terminal reports.
        console.flush();
        screen.cursor_moved_to(platform::Column(in.byte() % 90));
        terminal.column = screen.column().number();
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
