// The 80-column text screen on a terminal: the cursor column of the output area and the
// code page 437 glyph of every byte. No byte is acted on, control codes included: each
// shows as its glyph, so that nothing a file name holds can move or clear the screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "device/cp437.h"
#include "device/screen.h"

namespace device {

// The rows are the terminal's business: it scrolls the output area by itself at each
// line end, so only the column is kept here.
class TerminalScreen final : public Screen {
 public:
  static constexpr Column last_column{screen_width};

  // column: where the terminal's cursor stands now. on_flushed learns, after each flush,
  // whether a line is left open.
  TerminalScreen(Column column, GlyphSet glyphs,
                 std::function<void(bool line_open)> on_flushed = {});

  void put(std::string_view text, std::string& out) override;
  void put_character(std::string_view bytes, std::int64_t columns, std::string& out) override;
  void line_end(std::string& out) override;
  void bell(std::string& out) override;
  Column column() const override { return column_; }
  void flushed() override;

  // The cursor was moved by someone else (the process was stopped and resumed, or the
  // terminal was resized).
  void cursor_moved_to(Column column);

 private:
  void put_glyph(unsigned char code, std::string& out);

  Column column_;
  const std::array<Glyph, 256>& glyphs_;
  std::function<void(bool)> on_flushed_;
};

}  // namespace device
