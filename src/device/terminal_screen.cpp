#include "device/terminal_screen.h"

#include <algorithm>
#include <utility>

namespace device {

namespace {

// Printable ASCII goes out as it stands; every other byte as its glyph.
bool is_plain(char c) {
  return c >= 32 && c < 127;
}

// The column of a line that is full: the next glyph starts a new row.
constexpr Column full_line = TerminalScreen::last_column + 1;

}  // namespace

TerminalScreen::TerminalScreen(Column column, GlyphSet glyphs, std::function<void(bool)> on_flushed)
    : glyphs_(glyph_table(glyphs)), on_flushed_(std::move(on_flushed)) {
  cursor_moved_to(column);
}

void TerminalScreen::cursor_moved_to(Column column) {
  column_ = std::clamp(column, Column::first(), full_line);
}

void TerminalScreen::put(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_plain(text[i])) {
      put_glyph(static_cast<unsigned char>(text[i++]), out);
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && is_plain(text[end]))
      ++end;
    // A run of plain bytes goes out in one piece per row.
    while (i < end) {
      if (column_ > last_column) line_end(out);
      std::size_t room = static_cast<std::size_t>(full_line - column_);
      std::size_t count = std::min(room, end - i);
      out.append(text.data() + i, count);
      column_ += static_cast<std::int64_t>(count);
      i += count;
    }
  }
}

void TerminalScreen::put_glyph(unsigned char code, std::string& out) {
  if (column_ > last_column) line_end(out);
  const Glyph& glyph = glyphs_[code];
  out.append(glyph.bytes, glyph.size);
  ++column_;
}

void TerminalScreen::put_character(std::string_view bytes, std::int64_t columns, std::string& out) {
  // A wide character that would not fit in the row starts the next one, as the terminal
  // would start it there by itself.
  if (columns > 0 && column_ + (columns - 1) > last_column && column_ > Column::first())
    line_end(out);
  out.append(bytes);
  column_ += columns;
}

void TerminalScreen::line_end(std::string& out) {
  // At the bottom of the scrolling region the line feed scrolls the output area.
  out += "\r\n";
  column_ = Column::first();
}

void TerminalScreen::bell(std::string& out) {
  out += '\a';
}

void TerminalScreen::flushed() {
  if (on_flushed_) on_flushed_(column_ != Column::first());
}

}  // namespace device
