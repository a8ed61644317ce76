// The 80-column text screen on a terminal: the output area above the last row, the
// cursor within it, code page 437 glyphs and the ten control codes that act.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "report/cp437.h"
#include "report/screen.h"

namespace report {

class TerminalScreen final : public Screen {
 public:
  static constexpr std::int64_t width = 80;

  // area_rows: rows of the output area, the terminal's scrolling region from its top
  // row. row and column: where the terminal's cursor stands now (1-based, row within
  // the area). on_flushed learns, after each flush, whether a line is left open.
  TerminalScreen(std::int64_t area_rows, std::int64_t row, std::int64_t column, GlyphSet glyphs,
                 std::function<void(bool line_open)> on_flushed = {});

  void put(std::string_view text, std::string& out) override;
  void line_end(std::string& out) override;
  void bell(std::string& out) override;
  std::int64_t column() const override { return column_; }
  void flushed() override;

  // The cursor was moved by someone else (the process was stopped and resumed).
  void cursor_moved_to(std::int64_t row, std::int64_t column);
  // The terminal changed its size: the output area has this many rows now.
  void area_changed(std::int64_t area_rows);

 private:
  void put_glyph(unsigned char code, std::string& out);
  void act(unsigned char code, std::string& out);
  void move_cursor(std::string& out);
  void clear_area(std::string& out);

  std::int64_t area_rows_;
  std::int64_t row_;
  std::int64_t column_;
  const std::array<Glyph, 256>& glyphs_;
  std::function<void(bool)> on_flushed_;
};

}  // namespace report
