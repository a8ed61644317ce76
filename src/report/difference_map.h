// The difference map: the range cut into cells of equal size, each counting the bytes
// compared, those that differ and those both files leave as holes, as the scan passes;
// drawn as rows of shades (UTF-8 or ASCII), as JSON lines and as an SVG picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/flow.h"
#include "report/scan_observer.h"

namespace report {

struct MapCell {
  std::int64_t first = 0;
  std::int64_t last = 0;  // inclusive
  std::int64_t compared = 0;
  std::int64_t differing = 0;
  std::int64_t holes = 0;     // both files hold a hole there: nothing read, zeros in both
  std::int64_t past_end = 0;  // past the end of the shorter file: one file has no byte
  std::int64_t bytes() const { return last - first + 1; }
};

// How a cell shows. A cell with one differing byte is shaded, however large it is.
enum class CellMark { equal, shade, past_end, holes, not_compared };
struct CellLook {
  CellMark mark = CellMark::equal;
  int level = 0;  // for a shade: 1 (under 1/8 differs) to 8 (7/8 or more), 9 (all)
  bool operator==(const CellLook&) const = default;
};
inline constexpr int shade_levels = 9;
CellLook cell_look(const MapCell& cell);

// The counts of a scan, in buckets of equal size from which cells of any multiple of it
// are summed when the map is drawn (a terminal's size is read then).
class DifferenceMap final : public ScanObserver {
 public:
  static constexpr std::int64_t most_buckets = 65536;

  // Maps the offsets from start up to end (not included); those from data_end on lie past
  // the end of the shorter file. planned_cells: the cells the map is drawn with, so that
  // each is one bucket; 0 when the size is known only when it is drawn. An end of -1: not
  // known before the scan (a stream), the buckets grow as it goes, and set_end tells it.
  DifferenceMap(std::int64_t start, std::int64_t end, std::int64_t data_end,
                std::int64_t planned_cells);

  bool wants_bytes() const override { return true; }
  void compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                const unsigned char* bytes2, bool equal) override;
  void passed_holes(std::int64_t from, std::int64_t to) override;
  void passed_equal(std::int64_t from, std::int64_t to) override;
  void shorter_file_ends(std::int64_t offset) override;
  // The end, once known after the scan of a stream: the longer file's end or the one
  // asked for, never before the data end.
  void set_end(std::int64_t end);
  void ended(Flow flow, std::int64_t offset) override {
    end_flow_ = flow;
    end_offset_ = offset;
  }

  // The cells of a grid of at most max_cells (at least one), each the same multiple of a
  // bucket but the last, which may be shorter. None for an empty range.
  std::vector<MapCell> cells(std::int64_t max_cells) const;

  std::int64_t start() const { return start_; }
  std::int64_t end() const { return end_; }
  std::int64_t data_end() const { return data_end_; }
  std::int64_t differing() const { return differing_; }
  // go_on until the scan has ended; then how, and where (the offset below which it
  // compared everything).
  Flow end_flow() const { return end_flow_; }
  std::int64_t end_offset() const { return end_offset_; }

 private:
  // Adds count to counts over [from, to), split at bucket edges, clipped to the data.
  void add_spread(std::vector<std::int64_t>& counts, std::int64_t from, std::int64_t to);
  // Makes room for the bucket of offset, when the end is not known: twice as large buckets
  // once they would be too many.
  void make_room(std::int64_t offset);

  std::int64_t start_;
  std::int64_t end_;
  std::int64_t data_end_;
  std::int64_t bucket_size_ = 1;
  bool growing_ = false;
  std::vector<std::int64_t> compared_;
  std::vector<std::int64_t> differing_in_;
  std::vector<std::int64_t> holes_;
  std::int64_t differing_ = 0;
  Flow end_flow_ = Flow::go_on;
  std::int64_t end_offset_ = 0;
};

// What the drawings say beside the cells.
struct MapTitle {
  std::string_view file1_name;  // as the user may read them (see safe_text)
  std::string_view file2_name;
  std::int64_t file1_length = 0;
  std::int64_t file2_length = 0;
};

// The shades and marks of the text map: UTF-8 blocks, or ASCII where the terminal cannot
// show them.
enum class MapGlyphs { utf8, ascii };

// The grid size that fills a terminal of these rows and columns with the map of offsets up
// to end, leaving lines_around rows for what is written around it; never into the last
// column.
struct GridSize {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};
GridSize grid_for_terminal(std::int64_t terminal_rows, std::int64_t terminal_columns,
                           std::int64_t end, std::int64_t lines_around);

// The rows text takes on a terminal of this many columns that wraps its lines (a UTF-8
// character one column).
std::int64_t rows_taken(std::string_view text, std::int64_t columns);

// The title, the rows of cells (columns a row), each row led by the offset of its first
// cell, and the legend; LF line ends.
std::string map_text(const DifferenceMap& map, const std::vector<MapCell>& cells,
                     std::int64_t columns, const MapTitle& title, MapGlyphs glyph_set);

// One JSON line per cell.
std::string map_json_lines(const std::vector<MapCell>& cells);

// The members the JSON summary line gains from a map (",\"map\":{...}").
std::string map_json_fields(const std::vector<MapCell>& cells, std::int64_t columns);

// The same cells as an SVG picture: the grid, the offsets along its left, a legend, and
// each cell's range and counts in its tooltip.
std::string map_svg(const DifferenceMap& map, const std::vector<MapCell>& cells,
                    std::int64_t columns, const MapTitle& title);

}  // namespace report
