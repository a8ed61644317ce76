/*
 * Counts what a scan of two files found, bucket by bucket over a range of offsets, and draws the
 * result as a text grid, an SVG picture or JSON. A DifferenceMap takes the scan's progress through
 * compared, passed_holes and passed_equal, all of which add to equally long vectors of counts
 * indexed by bucket. A map without a known end widens its buckets as the scan goes on, and set_end
 * must close it before its end is read. The cells method then joins neighbouring buckets into at
 * most the asked number of cells. The text and the picture both choose a cell's appearance through
 * cell_look and share their title and totals, so they agree.
 */
#include "report/difference_map.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/verify.h"
#include "report/byte_runs.h"
#include "report/scan_summary.h"

namespace report {

namespace {

// Rounds up for a >= 0 and b > 0: 7 over 2 gives 3 with remainder 1, so 4. Testing the remainder
// avoids the sum a + b - 1, which could overflow near the largest offset.
std::int64_t ceiling_division(std::int64_t a, std::int64_t b) {
  return a / b + (a % b != 0 ? 1 : 0);
}

std::string number(std::int64_t n) {
  return std::to_string(n);
}

std::string bytes_text(std::int64_t n) {
  return number(n) + (n == 1 ? " byte" : " bytes");
}

// The glyphs of the text map, by CellLook: the blank, the nine shades, then the marks.
struct Glyphs {
  // Indexed directly by level, so 0 is equal and shade_levels is a cell that differs throughout.
  // These are strings rather than chars because a glyph can take up to three bytes in UTF-8 while
  // filling one column.
  std::array<std::string_view, shade_levels + 1> shades;  // [0] is the blank
  std::string_view past_end;
  std::string_view holes;
  std::string_view not_compared;
  std::string_view frame;
};

constexpr Glyphs utf8_glyphs = {
    {" ", "░", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"}, "╳", "·", "?", "│"};
constexpr Glyphs ascii_glyphs = {
    {" ", ".", ":", "-", "=", "+", "*", "#", "%", "@"}, "x", "_", "?", "|"};

// The view points at string literals and stays valid. A mark that matches none of the cases falls
// out of the switch and shows as not compared.
std::string_view glyph(const Glyphs& glyphs, CellLook look) {
  switch (look.mark) {
    case CellMark::equal:
      return glyphs.shades[0];
    case CellMark::shade:
      return glyphs.shades[static_cast<std::size_t>(look.level)];
    case CellMark::past_end:
      return glyphs.past_end;
    case CellMark::holes:
      return glyphs.holes;
    case CellMark::not_compared:
      return glyphs.not_compared;
  }
  return glyphs.not_compared;
}

// Sums over the cells handed in. The densest pointer points into that vector, so the totals must
// not outlive it or a change to its size.
struct Totals {
  std::int64_t compared = 0;
  std::int64_t differing = 0;
  std::int64_t holes = 0;
  std::int64_t past_end = 0;
  const MapCell* densest = nullptr;  // the first of those with the largest share
};

Totals totals_of(const std::vector<MapCell>& cells) {
  Totals totals;
  for (const MapCell& cell : cells) {
    totals.compared += cell.compared;
    totals.differing += cell.differing;
    totals.holes += cell.holes;
    totals.past_end += cell.past_end;
    // Cells without a difference are not candidates, so densest stays null exactly when no cell
    // has one.
    if (cell.differing == 0) continue;
    // a/b > c/d without division: a*d > c*b, in long double against overflow.
    if (totals.densest == nullptr || static_cast<long double>(cell.differing) *
                                             static_cast<long double>(totals.densest->compared) >
                                         static_cast<long double>(totals.densest->differing) *
                                             static_cast<long double>(cell.compared)) {
      // The strict comparison keeps the earlier cell on a tie. After 1 of 2, a cell with 3 of 4
      // wins because 3*2 > 1*4, but one with 2 of 4 does not, as 2*2 equals 1*4.
      totals.densest = &cell;
    }
  }
  return totals;
}

// Needs at least one cell. The first cell gives the size because the last one may be cut short by
// the end of the range.
std::string cell_size_text(const std::vector<MapCell>& cells) {
  return bytes_text(cells.front().bytes());
}

std::string ended_text(const DifferenceMap& map) {
  switch (map.end_flow()) {
    case Flow::aborted:
      return "partial map: ESC ended the scan at offset " + number(map.end_offset());
    case Flow::input_ended:
      return "partial map: the key input ended at offset " + number(map.end_offset());
    case Flow::go_on:
    case Flow::stopped:
    case Flow::failed:
      return "partial map: the scan ended at offset " + number(map.end_offset());
    case Flow::range_done:
      // A completed range has no such line; total_lines checks for it before calling.
      break;
  }
  return {};
}

// The lines under the grid, shared by the text and the picture; the first two explain the
// glyphs of the text and are left to the picture's own legend there.
std::vector<std::string> total_lines(const DifferenceMap& map, const std::vector<MapCell>& cells,
                                     const MapTitle& title) {
  Totals totals = totals_of(cells);
  std::vector<std::string> lines;
  std::string line = "totals: " + bytes_text(totals.compared) + " compared, " +
                     number(totals.differing) + " differ (" +
                     share_text(totals.differing, totals.compared) + "), " + number(totals.holes) +
                     " in holes of both";
  if (totals.past_end > 0) {
    std::string_view shorter =
        title.file1_length < title.file2_length ? title.file1_name : title.file2_name;
    line += ", " + number(totals.past_end) + " past the end of '" + std::string(shorter) + "'";
  }
  lines.push_back(line);
  if (totals.densest == nullptr) {
    lines.emplace_back("densest cell: none, no byte differs");
  } else {
    const MapCell& cell = *totals.densest;
    // Both bounds belong to the cell, since last is its final offset and not the one after it.
    lines.push_back("densest cell: offsets " + number(cell.first) + " to " + number(cell.last) +
                    ", " + number(cell.differing) + " of " + number(cell.compared) +
                    " differ: /S:" + number(cell.first) + " /E:" + number(cell.last));
  }
  // A key that ended the scan after its last offset left nothing out.
  if (map.end_flow() != Flow::range_done && map.end_offset() < map.data_end())
    lines.push_back(ended_text(map));
  return lines;
}

std::string title_line(const DifferenceMap& map, const std::vector<MapCell>& cells,
                       const MapTitle& title) {
  std::string line = "map of '" + std::string(title.file1_name) + "' <vs> '" +
                     std::string(title.file2_name) + "': ";
  // Must return before cell_size_text, which reads the first cell.
  if (cells.empty()) return line + "no offsets to map (from " + number(map.start()) + ")";
  // The map's end is exclusive, so the last offset shown is one less.
  return line + "offsets " + number(map.start()) + " to " + number(map.end() - 1) + ", " +
         number(static_cast<std::int64_t>(cells.size())) + " cells of " + cell_size_text(cells);
}

// The width of n in decimal, used to line up the offsets beside the grid.
std::int64_t digits(std::int64_t n) {
  return static_cast<std::int64_t>(number(n).size());
}

// Appends one integer member, with a comma before it unless it is the first of its object. The
// name is written without escaping, so it has to be a plain literal as in the calls below.
void append_json_member(std::string& out, std::string_view name, std::int64_t value, bool first) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
  out += number(value);
}

// Replaces the four characters that would end or open markup in element text or a double-quoted
// attribute. Other bytes are copied as they are, so UTF-8 sequences stay whole.
void append_xml_text(std::string_view text, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// The fill of each look in the picture: pale for equal, reds from light to dark by share.
constexpr std::array<std::string_view, shade_levels> shade_fills = {
    "#fcbba1", "#fc9f81", "#fb8465", "#f6694c", "#ef4b37",
    "#de2d26", "#c2161b", "#a50f15", "#67000d"};
// Cells and legend swatches both take their colours from these constants, so a change here reaches
// both.
constexpr std::string_view equal_fill = "#e9efe9";
constexpr std::string_view holes_fill = "#bcd3ea";
constexpr std::string_view past_end_fill = "#7f7f7f";
constexpr std::string_view not_compared_fill = "#ffffff";

std::string_view fill(CellLook look) {
  switch (look.mark) {
    case CellMark::equal:
      return equal_fill;
    case CellMark::shade:
      // The fills have no entry for the blank, unlike the glyphs, so level 1 is at index 0. A
      // shade look must therefore have a level of at least 1.
      return shade_fills[static_cast<std::size_t>(look.level - 1)];
    case CellMark::past_end:
      return past_end_fill;
    case CellMark::holes:
      return holes_fill;
    case CellMark::not_compared:
      return not_compared_fill;
  }
  return not_compared_fill;
}

}  // namespace

// Chooses one look by priority: a single differing byte outranks everything else, then bytes past
// the shorter end, then holes if they outnumber the compared bytes. A cell with as many holes as
// compared bytes and no difference shows as equal.
CellLook cell_look(const MapCell& cell) {
  if (cell.differing > 0) {
    // The top level is kept for cells whose compared bytes all differ; 999 of 1000 must not reach
    // it.
    if (cell.differing >= cell.compared) return {CellMark::shade, shade_levels};
    // The share in whole eighths, rounded down: 1 of 16 gives 0 and level 1, 3 of 8 gives 3 and
    // level 4. The floating type keeps the multiplication by 8 from overflowing.
    auto eighths = static_cast<int>(static_cast<long double>(cell.differing) * 8 /
                                    static_cast<long double>(cell.compared));
    // The cap of seven eighths holds the level below the top one even if the quotient of two huge
    // counts rounds up to 8.
    return {CellMark::shade, 1 + std::min(eighths, shade_levels - 2)};
  }
  if (cell.past_end > 0) return {CellMark::past_end, 0};
  if (cell.holes > cell.compared) return {CellMark::holes, 0};
  if (cell.compared == 0) return {CellMark::not_compared, 0};
  return {CellMark::equal, 0};
}

// A negative end means that the end is not known yet: the map grows and end_ stands at the largest
// offset until set_end. Otherwise end_ is raised to at least start, which std::clamp needs for its
// bounds to be in order. As data_end_ is computed from end_, end_ must be declared before it in
// the class.
DifferenceMap::DifferenceMap(std::int64_t start, std::int64_t end, std::int64_t data_end,
                             std::int64_t planned_cells)
    : start_(start),
      end_(end < 0 ? std::numeric_limits<std::int64_t>::max() : std::max(start, end)),
      data_end_(std::clamp(data_end, start, end_)),
      growing_(end < 0) {
  if (growing_) return;
  std::int64_t length = end_ - start_;
  std::int64_t buckets = planned_cells > 0 ? std::min(planned_cells, most_buckets) : most_buckets;
  // Rounding the size up keeps the count within the limit: 1000 offsets in 300 planned cells give
  // buckets of 4 and 250 of them. An empty range gets size 1 and no buckets, so later divisions by
  // the size still work.
  bucket_size_ = std::max<std::int64_t>(1, ceiling_division(length, buckets));
  auto count = static_cast<std::size_t>(ceiling_division(length, bucket_size_));
  compared_.assign(count, 0);
  differing_in_.assign(count, 0);
  holes_.assign(count, 0);
}

// Makes the bucket of offset exist in a growing map. It may double bucket_size_, so bucket indexes
// worked out before the call are stale after it. A map of fixed size already has its buckets and
// is left alone.
void DifferenceMap::make_room(std::int64_t offset) {
  if (!growing_ || offset < start_) return;
  while ((offset - start_) / bucket_size_ >= most_buckets) {
    // Each pair of buckets becomes one.
    for (std::vector<std::int64_t>* counts : {&compared_, &differing_in_, &holes_}) {
      std::vector<std::int64_t>& c = *counts;
      // Joining in place works because i / 2 never passes i, so no count is overwritten before it
      // is read. An odd last bucket moves down alone: 1, 2, 3, 4, 5 becomes 3, 7, 5, and the sum
      // stays the same.
      for (std::size_t i = 0; i < c.size(); i += 2)
        c[i / 2] = c[i] + (i + 1 < c.size() ? c[i + 1] : 0);
      c.resize((c.size() + 1) / 2);
    }
    // Doubled only after all three vectors are joined, so that counts and size describe the same
    // buckets again.
    bucket_size_ *= 2;
  }
  auto needed = static_cast<std::size_t>((offset - start_) / bucket_size_ + 1);
  // The three vectors grow together; the other methods take the size of one as the size of all.
  if (compared_.size() < needed) {
    compared_.resize(needed, 0);
    differing_in_.resize(needed, 0);
    holes_.resize(needed, 0);
  }
}

// Clamping to the current value means that the end of the data can move down but not up, and not
// below the start.
void DifferenceMap::shorter_file_ends(std::int64_t offset) {
  data_end_ = std::clamp(offset, start_, data_end_);
}

// Gives a growing map its final end; on a map with a fixed end, or on a second call, it does
// nothing. A data end still at the largest offset counts as unknown and does not stretch the
// range; a known one keeps the end from falling short of it.
void DifferenceMap::set_end(std::int64_t end) {
  if (!growing_) return;
  end_ = std::max(
      {end, data_end_ == std::numeric_limits<std::int64_t>::max() ? start_ : data_end_, start_});
  data_end_ = std::min(data_end_, end_);
  // Adds empty buckets up to the end, so that offsets the scan did not reach still get cells. This
  // has to come before growing_ is cleared, because make_room does nothing afterwards.
  if (end_ > start_) make_room(end_ - 1);
  growing_ = false;
}

// Adds the length of [from, to) to the buckets it covers, after cutting it to the range from the
// start to the data end. With start 0 and buckets of 4, the range 2 to 9 adds 2, 4 and 1 to the
// first three buckets. A range that is empty after the cut adds nothing.
void DifferenceMap::add_spread(std::vector<std::int64_t>& counts, std::int64_t from,
                               std::int64_t to) {
  from = std::max(from, start_);
  to = std::min(to, data_end_);
  // Room for the last offset is made before the loop, so the bucket size stays fixed while the
  // range is split.
  if (from < to) make_room(to - 1);
  while (from < to) {
    std::int64_t bucket = (from - start_) / bucket_size_;
    std::int64_t bucket_end = start_ + (bucket + 1) * bucket_size_;
    std::int64_t piece_end = std::min(to, bucket_end);
    counts[static_cast<std::size_t>(bucket)] += piece_end - from;
    from = piece_end;
  }
}

// Records a compared block; bytes1 and bytes2 hold the bytes from offset from on. With equal set,
// the bytes are not read and the block counts as compared without differences.
void DifferenceMap::compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                             const unsigned char* bytes2, bool equal) {
  // Comes first because it also makes room in differing_in_ and may change the bucket size that
  // the loop below divides by.
  add_spread(compared_, from, from + length);
  if (equal) return;
  std::int64_t at = std::max(from, start_);
  std::int64_t to = std::min(from + length, data_end_);
  while (at < to) {
    std::int64_t bucket = (at - start_) / bucket_size_;
    std::int64_t piece_end = std::min(to, start_ + (bucket + 1) * bucket_size_);
    // The pointers belong to from, not to the cut start, hence the shift by at - from. Counting
    // stops at each bucket's end so that a difference lands in its own bucket.
    std::int64_t count =
        count_differing(bytes1 + (at - from), bytes2 + (at - from), piece_end - at);
    differing_in_[static_cast<std::size_t>(bucket)] += count;
    differing_ += count;
    at = piece_end;
  }
}

// Holes are kept apart from compared bytes, so they do not lower a cell's share of differences.
void DifferenceMap::passed_holes(std::int64_t from, std::int64_t to) {
  add_spread(holes_, from, to);
}

// For ranges known to be equal without their bytes at hand: they count as compared.
void DifferenceMap::passed_equal(std::int64_t from, std::int64_t to) {
  add_spread(compared_, from, to);
}

// Joins whole buckets, so there can be fewer cells than max_cells but not more: 10 buckets for at
// most 4 cells give 3 per cell and cells of 3, 3, 3 and 1. A limit below 1 is taken as 1.
std::vector<MapCell> DifferenceMap::cells(std::int64_t max_cells) const {
  std::vector<MapCell> cells;
  auto buckets = static_cast<std::int64_t>(compared_.size());
  if (buckets == 0) return cells;
  std::int64_t per_cell = ceiling_division(buckets, std::max<std::int64_t>(1, max_cells));
  std::int64_t cell_size = per_cell * bucket_size_;
  for (std::int64_t first_bucket = 0; first_bucket < buckets; first_bucket += per_cell) {
    MapCell cell;
    cell.first = start_ + first_bucket * bucket_size_;
    // The last cell may hold fewer buckets, and its last bucket may reach past the range, so it is
    // cut at the end.
    cell.last = std::min(cell.first + cell_size, end_) - 1;
    for (std::int64_t b = first_bucket; b < std::min(buckets, first_bucket + per_cell); ++b) {
      auto i = static_cast<std::size_t>(b);
      cell.compared += compared_[i];
      cell.differing += differing_in_[i];
      cell.holes += holes_[i];
    }
    // Bytes past the data end are derived here rather than counted during the scan. For a cell
    // from 100 to 199 and a data end of 150 the result is 50; for a cell wholly before the data
    // end the difference is not positive and becomes 0.
    std::int64_t past_from = std::max(cell.first, data_end_);
    cell.past_end = std::max<std::int64_t>(0, cell.last + 1 - past_from);
    cells.push_back(cell);
  }
  return cells;
}

GridSize grid_for_terminal(std::int64_t terminal_rows, std::int64_t terminal_columns,
                           std::int64_t end, std::int64_t lines_around) {
  // The offset, a blank, the frame on both sides and the last column left free.
  GridSize size;
  // With 80 columns and an end of 1000 this leaves 80 - 4 - 4 = 72 cells a row. Both sizes stay at
  // least 1 on a tiny terminal, as map_text requires of its columns.
  size.columns =
      std::max<std::int64_t>(1, terminal_columns - digits(std::max<std::int64_t>(0, end)) - 4);
  size.rows = std::max<std::int64_t>(1, terminal_rows - lines_around);
  return size;
}

// Counts the screen rows text fills when lines wrap at columns, which must be positive. An
// 81-character line takes 2 rows of 80, and an empty line still takes one.
std::int64_t rows_taken(std::string_view text, std::int64_t columns) {
  std::int64_t rows = 0;
  std::int64_t width = 0;
  auto end_line = [&] { rows += std::max<std::int64_t>(1, ceiling_division(width, columns)); };
  for (char c : text) {
    if (c == '\n') {
      end_line();
      // UTF-8 continuation bytes, which start with the bits 10, add no width, so a three-byte
      // glyph counts as one column.
      width = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++width;
    }
  }
  // Text after the last newline is a line too; text that ends in a newline gets no extra row.
  if (width > 0) end_line();
  return rows;
}

std::string map_text(const DifferenceMap& map, const std::vector<MapCell>& cells,
                     std::int64_t columns, const MapTitle& title, MapGlyphs glyph_set) {
  platform::verify(columns > 0);
  const Glyphs& glyphs = glyph_set == MapGlyphs::utf8 ? utf8_glyphs : ascii_glyphs;
  std::string text = title_line(map, cells, title) + "\n";
  if (cells.empty()) return text;
  auto count = static_cast<std::int64_t>(cells.size());
  // The last row has the largest offset and so sets the label width. Using count - 1 keeps the
  // index valid when the last row is full: 20 cells in rows of 10 give 10, not 20.
  std::int64_t last_row_start = (count - 1) / columns * columns;
  std::int64_t width = digits(cells[static_cast<std::size_t>(last_row_start)].first);
  for (std::int64_t row = 0; row < count; row += columns) {
    std::string offset = number(cells[static_cast<std::size_t>(row)].first);
    text.append(static_cast<std::size_t>(width - static_cast<std::int64_t>(offset.size())), ' ');
    text += offset;
    text += ' ';
    text += glyphs.frame;
    // A short last row is not padded; its right frame follows the last cell directly.
    for (std::int64_t i = row; i < std::min(count, row + columns); ++i)
      text += glyph(glyphs, cell_look(cells[static_cast<std::size_t>(i)]));
    text += glyphs.frame;
    text += '\n';
  }
  auto shade = [&](int level) {
    return std::string(glyphs.shades[static_cast<std::size_t>(level)]);
  };
  // Levels 2 to 8 rise by an eighth each; the first and the top level have their own wording.
  std::string rising;
  for (int level = 2; level < shade_levels; ++level)
    rising += shade(level) + " ";
  // Two lines of the legend where one would be wider than the screen's 80 columns.
  text += "cell: " + cell_size_text(cells) + ", shaded by the share of its bytes that differ\n";
  text += "shades: " + shade(1) + " under 1/8, " + rising + "each 1/8 more, " +
          shade(shade_levels) + " all, blank none\n";
  text += "marks: " + std::string(glyphs.past_end) + " past the end of the shorter file, " +
          std::string(glyphs.holes) + " holes in both files, " + std::string(glyphs.not_compared) +
          " not compared\n";
  for (const std::string& line : total_lines(map, cells, title))
    text += line + "\n";
  return text;
}

// One object per cell, each on a line of its own; no cells give an empty string.
std::string map_json_lines(const std::vector<MapCell>& cells) {
  std::string out;
  for (const MapCell& cell : cells) {
    out += '{';
    append_json_member(out, "first", cell.first, true);
    append_json_member(out, "last", cell.last, false);
    append_json_member(out, "compared", cell.compared, false);
    append_json_member(out, "differing", cell.differing, false);
    append_json_member(out, "holes", cell.holes, false);
    append_json_member(out, "past_end", cell.past_end, false);
    out += "}\n";
  }
  return out;
}

// A fragment that starts with a comma, so it has to follow another member inside an object the
// caller has open.
std::string map_json_fields(const std::vector<MapCell>& cells, std::int64_t columns) {
  std::string out = ",\"map\":{";
  append_json_member(out, "cells", static_cast<std::int64_t>(cells.size()), true);
  append_json_member(out, "cell_bytes", cells.empty() ? 0 : cells.front().bytes(), false);
  append_json_member(out, "columns", columns, false);
  return out + "}";
}

std::string map_svg(const DifferenceMap& map, const std::vector<MapCell>& cells,
                    std::int64_t columns, const MapTitle& title) {
  platform::verify(columns > 0);
  // A cell is a square of cell_px with a gap of one pixel; text is 12 px monospace, about
  // 7.2 px a character.
  constexpr std::int64_t cell_px = 12;
  constexpr std::int64_t line_px = 16;
  constexpr std::int64_t margin = 10;
  auto count = static_cast<std::int64_t>(cells.size());
  std::int64_t rows = count == 0 ? 0 : ceiling_division(count, columns);
  // Takes 7.5 px a digit plus a gap of 8, from the first offset of the last row: 7 digits give 52
  // + 8 = 60.
  std::int64_t label_width =
      count == 0
          ? 0
          : (digits(cells[static_cast<std::size_t>((rows - 1) * columns)].first) * 15 / 2 + 8);
  std::int64_t grid_x = margin + label_width;
  std::int64_t grid_y = margin + 2 * line_px;
  std::int64_t legend_y = grid_y + rows * cell_px + line_px;
  std::vector<std::string> lines = total_lines(map, cells, title);
  std::int64_t legend_lines = 2 + static_cast<std::int64_t>(lines.size());
  // The widest line of text, at about 7.3 px a character (UTF-8 bytes count as more).
  std::size_t longest = title_line(map, cells, title).size();
  for (const std::string& line : lines)
    longest = std::max(longest, line.size());
  // The minimum of 760 holds both swatch rows, which end at about x = 576 and x = 536.
  std::int64_t width =
      std::max<std::int64_t>({grid_x + columns * cell_px + margin, 760,
                              static_cast<std::int64_t>(longest) * 73 / 10 + 2 * margin});
  // The last line of text starts legend_lines lines below legend_y: the marks, the cell size and
  // the totals follow the shades row. The two extra lines and the margin leave space for it and
  // below it.
  std::int64_t height = legend_y + legend_lines * line_px + 2 * line_px + margin;

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
         "\" font-family=\"monospace\" font-size=\"12\">\n";
  std::string heading = title_line(map, cells, title);
  svg += "<title>";
  append_xml_text(heading, svg);
  svg += "</title>\n<rect width=\"" + number(width) + "\" height=\"" + number(height) +
         "\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + number(margin) + "\" y=\"" + number(margin + line_px) + "\">";
  append_xml_text(heading, svg);
  svg += "</text>\n<g id=\"cells\">\n";
  for (std::int64_t i = 0; i < count; ++i) {
    const MapCell& cell = cells[static_cast<std::size_t>(i)];
    // Cell 25 in rows of 10 is column 5 of row 2, so it lies 60 px right of and 24 px below the
    // grid's corner.
    std::int64_t x = grid_x + i % columns * cell_px;
    std::int64_t y = grid_y + i / columns * cell_px;
    if (i % columns == 0) {
      // The label is right-aligned 6 px before the grid. An SVG text's y is its baseline, so it is
      // set near the foot of the cell.
      svg += "<text x=\"" + number(grid_x - 6) + "\" y=\"" + number(y + cell_px - 2) +
             "\" text-anchor=\"end\">" + number(cell.first) + "</text>\n";
    }
    // The title inside the rectangle is what SVG viewers show as a tooltip, giving the exact
    // counts behind the colour.
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(cell_px - 1) +
           "\" height=\"" + number(cell_px - 1) + "\" fill=\"" +
           std::string(fill(cell_look(cell))) + "\"><title>offsets " + number(cell.first) + " to " +
           number(cell.last) + ": " + number(cell.differing) + " of " + number(cell.compared) +
           " compared bytes differ";
    if (cell.holes > 0) svg += ", " + number(cell.holes) + " in holes";
    if (cell.past_end > 0) svg += ", " + number(cell.past_end) + " past the shorter end";
    svg += "</title></rect>\n";
  }
  svg += "</g>\n<g id=\"legend\">\n";
  // The swatches: the nine shades, then the marks.
  std::int64_t x = margin;
  std::int64_t y = legend_y;
  svg += "<text x=\"" + number(x) + "\" y=\"" + number(y + cell_px - 2) +
         "\">share that differs:</text>\n";
  // Skips the 19 characters of the heading and a blank at 7.5 px each.
  x += 20 * 15 / 2;
  // Draws at the shared x and y and moves x past the label; starting a new row is left to the code
  // between the calls.
  auto swatch = [&](std::string_view colour, std::string_view label) {
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(cell_px - 1) +
           "\" height=\"" + number(cell_px - 1) + "\" fill=\"" + std::string(colour) +
           "\" stroke=\"#999999\" stroke-width=\"0.5\"/>\n<text x=\"" + number(x + cell_px + 3) +
           "\" y=\"" + number(y + cell_px - 2) + "\">";
    append_xml_text(label, svg);
    svg += "</text>\n";
    // The label's length before escaping is the right one, since an escaped < is still drawn as
    // one character.
    x += cell_px + 6 + static_cast<std::int64_t>(label.size()) * 15 / 2;
  };
  swatch(equal_fill, "none");
  static constexpr std::array<std::string_view, shade_levels> shade_labels = {
      "<1/8", "1/8", "2/8", "3/8", "4/8", "5/8", "6/8", "7/8", "all"};
  for (int level = 0; level < shade_levels; ++level)
    swatch(shade_fills[static_cast<std::size_t>(level)],
           shade_labels[static_cast<std::size_t>(level)]);
  x = margin;
  y += line_px;
  swatch(past_end_fill, "past the end of the shorter file");
  swatch(holes_fill, "holes in both files");
  swatch(not_compared_fill, "not compared");
  y += line_px;
  // Without cells there is no first cell to take the size from.
  svg += "<text x=\"" + number(margin) + "\" y=\"" + number(y + cell_px - 2) +
         "\">cell: " + (cells.empty() ? std::string("none") : cell_size_text(cells)) + "</text>\n";
  for (const std::string& line : lines) {
    y += line_px;
    svg += "<text x=\"" + number(margin) + "\" y=\"" + number(y + cell_px - 2) + "\">";
    append_xml_text(line, svg);
    svg += "</text>\n";
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace report
