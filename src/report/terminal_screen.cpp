/*
 * Turns text bytes into what a terminal has to be sent, while keeping its own copy of the cursor's
 * row and column. put() sorts bytes by a table built at compile time: runs of plain bytes are
 * copied whole, the rest go one by one through put_glyph() or act(). Output is appended to the
 * caller's string as the kept position changes, so the strings must reach the terminal in the
 * order they were made. A cursor moved by other means has to be reported through
 * cursor_moved_to().
 */
#include "report/terminal_screen.h"

#include <algorithm>
#include <array>

#include "report/screen_codes.h"
#include "report/text.h"

namespace report {

namespace {

enum class ByteKind : unsigned char { plain, glyph, control };

// plain: printable ASCII, sent as it stands; glyph: sent as its code page 437 glyph;
// control: acted on, shows nothing.
constexpr std::array<ByteKind, 256> make_kinds() {
  std::array<ByteKind, 256> kinds{};
  for (int code = 0; code < 256; ++code) {
    kinds[static_cast<std::size_t>(code)] =
        code >= 32 && code < 127 ? ByteKind::plain : ByteKind::glyph;
  }
  // Comes after the loop, which gives these codes another kind; in the other order they would be
  // overwritten.
  for (unsigned char code : acted_on_codes)
    kinds[code] = ByteKind::control;
  return kinds;
}

constexpr std::array<ByteKind, 256> kinds = make_kinds();

ByteKind kind_of(char c) {
  // A char may be signed: byte 250 would then be -6 and index before the table.
  return kinds[static_cast<unsigned char>(c)];
}

// n must not be negative, since the cast would turn -1 into a number of 20 digits. Rows and
// columns start at 1.
void append_number(std::int64_t n, std::string& out) {
  char digits[number_text_room];
  out.append(digits, unsigned_digits(static_cast<std::uint64_t>(n), digits));
}

}  // namespace

TerminalScreen::TerminalScreen(std::int64_t area_rows, std::int64_t row, std::int64_t column,
                               GlyphSet glyphs, std::function<void(bool)> on_flushed)
    : area_rows_(std::max<std::int64_t>(area_rows, 1)),
      row_(1),
      column_(1),
      glyphs_(glyph_table(glyphs)),
      on_flushed_(std::move(on_flushed)) {
  cursor_moved_to(row, column);
}

void TerminalScreen::cursor_moved_to(std::int64_t row, std::int64_t column) {
  row_ = std::clamp<std::int64_t>(row, 1, area_rows_);
  // Column 81 means a full line whose next glyph opens a new row, so 120 is kept as 81, not 80.
  column_ = std::clamp<std::int64_t>(column, 1, width + 1);
}

void TerminalScreen::area_changed(std::int64_t area_rows) {
  area_rows_ = std::max<std::int64_t>(area_rows, 1);
  row_ = std::min(row_, area_rows_);
}

void TerminalScreen::put(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    ByteKind kind = kind_of(text[i]);
    if (kind == ByteKind::plain) {
      std::size_t end = i + 1;
      while (end < text.size() && kind_of(text[end]) == ByteKind::plain)
        ++end;
      // A run of plain bytes goes out in one piece per row.
      while (i < end) {
        // Only a further byte breaks a full line. After this check room is at least 1, so the loop
        // advances: 200 bytes from column 1 go out as 80, 80 and 40.
        if (column_ > width) line_end(out);
        std::size_t room = static_cast<std::size_t>(width + 1 - column_);
        std::size_t count = std::min(room, end - i);
        out.append(text.data() + i, count);
        column_ += static_cast<std::int64_t>(count);
        i += count;
      }
      continue;
    }
    unsigned char code = static_cast<unsigned char>(text[i++]);
    if (kind == ByteKind::glyph) {
      put_glyph(code, out);
    } else {
      act(code, out);
    }
  }
}

void TerminalScreen::put_glyph(unsigned char code, std::string& out) {
  if (column_ > width) line_end(out);
  const Glyph& glyph = glyphs_[code];
  out.append(glyph.bytes, glyph.size);
  // One column, however many bytes the glyph takes.
  ++column_;
}

void TerminalScreen::line_end(std::string& out) {
  // At the bottom of the scrolling region the line feed scrolls the output area.
  out += "\r\n";
  column_ = 1;
  if (row_ < area_rows_) ++row_;
}

void TerminalScreen::bell(std::string& out) {
  out += '\a';
}

void TerminalScreen::act(unsigned char code, std::string& out) {
  switch (code) {
    case 7:
      bell(out);
      break;
    case 9:
      // Writes at least one space: column 1 goes to 9, column 80 to 81. From 81 the first space
      // breaks the line and the tab ends at column 9.
      do {
        put_glyph(' ', out);
      } while ((column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      line_end(out);
      break;
    case 11:
      row_ = 1;
      column_ = 1;
      move_cursor(out);
      break;
    case 12:
      clear_area(out);
      break;
    case 28:
      if (column_ < width) {
        ++column_;
      } else if (row_ < area_rows_) {
        ++row_;
        column_ = 1;
      } else {
        return;
      }
      move_cursor(out);
      break;
    case 29:
      if (column_ > 1) {
        column_ = std::min(column_, width + 1) - 1;
      } else if (row_ > 1) {
        --row_;
        column_ = width;
      } else {
        return;
      }
      move_cursor(out);
      break;
    case 30:
      if (row_ == 1) return;
      --row_;
      move_cursor(out);
      break;
    case 31:
      if (row_ == area_rows_) return;
      ++row_;
      move_cursor(out);
      break;
    default:
      break;
  }
}

void TerminalScreen::move_cursor(std::string& out) {
  // A full line keeps its cursor on column 80 of the terminal: the next glyph starts a
  // new row in any case, by the column kept here.
  out += "\x1b[";
  append_number(row_, out);
  out += ';';
  append_number(std::min(column_, width), out);
  out += 'H';
}

void TerminalScreen::clear_area(std::string& out) {
  // Row by row, because erasing the whole screen would also wipe the last row, outside the area.
  for (std::int64_t row = 1; row <= area_rows_; ++row) {
    out += "\x1b[";
    append_number(row, out);
    out += "H\x1b[2K";
  }
  row_ = 1;
  column_ = 1;
  move_cursor(out);
}

void TerminalScreen::flushed() {
  // A full line, at column 81, counts as open too.
  if (on_flushed_) on_flushed_(column_ != 1);
}

}  // namespace report
