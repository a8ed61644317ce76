#include "run/views.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/clock.h"
#include "platform/output.h"
#include "platform/terminal_session.h"

namespace run {

RunViews::RunViews(const Options& options, const ViewSetup& setup)
    : options_(options),
      setup_(setup),
      file1_shown_(report::safe_text(setup.file1_name)),
      file2_shown_(report::safe_text(setup.file2_name)) {
  const compare::Range& range = setup.range;
  if (options.summary) summary_.emplace(range.min_length, platform::steady_milliseconds);
  if (options.format == Format::hex && setup.rows_output != nullptr) {
    // The offsets' width from the range's end, when the lengths are known.
    bool lengths_known = setup.file1_length >= 0 && setup.file2_length >= 0;
    std::int64_t last_offset = lengths_known ? range.end_offset : 0;
    // The window's width as the scan starts: a row wider than it would wrap into the next.
    bool stacked = false;
    if (setup.rows_on_terminal) {
      if (auto size = platform::terminal_size(platform::standard_output)) {
        stacked = size->columns() <
                  report::HexView::row_width(report::HexView::offset_digits(last_offset));
      }
    }
    hex_.emplace(*setup.rows_output, range.start_offset, range.min_length, last_offset,
                 options.context, setup.rows_in_colour, platform::steady_milliseconds, stacked);
  }
  if (!options.map && options.map_svg.empty()) return;
  // The map reaches the end of the longer file, or the end asked for if nearer: the
  // offsets past the shorter one show as such.
  std::int64_t longer = std::max(setup.file1_length, setup.file2_length);
  std::int64_t asked_past = setup.asked_end == std::numeric_limits<std::int64_t>::max()
                                ? setup.asked_end
                                : setup.asked_end + 1;
  // A stream's length is known only once it has ended: the map grows as the scan goes.
  std::int64_t end = setup.file1_length < 0 || setup.file2_length < 0
                         ? -1
                         : std::max(range.start_offset, std::min(asked_past, longer));
  std::int64_t planned = 0;
  if (options.map_columns > 0) {
    planned = options.map_columns * options.map_rows;
  } else if (!(options.map_text() && setup.map_on_terminal)) {
    planned = fixed_columns * fixed_rows;
  }
  map_.emplace(range.start_offset, end, range.min_length, planned);
}

void RunViews::set_map_end(std::int64_t file1_length, std::int64_t file2_length) {
  std::int64_t asked_past = setup_.asked_end == std::numeric_limits<std::int64_t>::max()
                                ? setup_.asked_end
                                : setup_.asked_end + 1;
  map_->set_end(std::min(asked_past, std::max(file1_length, file2_length)));
}

void RunViews::add_observers(report::ScanObservers& observers) {
  if (map_) observers.add(*map_);
  if (hex_) observers.add(*hex_);
  if (summary_) observers.add(*summary_);
}

report::GridSize RunViews::grid(const report::MapTitle& title) const {
  if (options_.map_columns > 0) return {options_.map_columns, options_.map_rows};
  if (options_.map_text() && setup_.map_on_terminal) {
    if (auto size = platform::terminal_size(platform::standard_output)) {
      std::int64_t rows = size->last_row.number();
      std::int64_t columns = size->columns();
      // The title and the legend as the terminal wraps them, the summary, and the row the
      // shell's prompt comes back on: the grid has the rest, its top never scrolled away.
      // The lines around depend a little on the grid (the cell's size is in them): a few
      // rounds, keeping the most room they asked for.
      std::int64_t around = 8;
      for (int round = 0; round < 3; ++round) {
        report::GridSize grid = report::grid_for_terminal(rows, columns, map_->end(), around);
        std::vector<report::MapCell> cells = map_->cells(grid.columns * grid.rows);
        std::string text = report::map_text(*map_, cells, grid.columns, title, setup_.map_glyphs);
        std::int64_t grid_rows =
            (static_cast<std::int64_t>(cells.size()) + grid.columns - 1) / grid.columns;
        std::int64_t asked = report::rows_taken(text, columns) - grid_rows + 1;
        if (summary_) asked += static_cast<std::int64_t>(report::summary_lines({}, {}).size()) + 1;
        if (asked <= around && round > 0) break;
        around = std::max(around, asked);
      }
      return report::grid_for_terminal(rows, columns, map_->end(), around);
    }
  }
  return {fixed_columns, fixed_rows};
}

bool RunViews::draw(const Targets& targets, std::int64_t file1_length, std::int64_t file2_length) {
  bool drawn = true;
  if (map_) {
    set_map_end(file1_length, file2_length);
    report::MapTitle title{file1_shown_, file2_shown_, file1_length, file2_length};
    report::GridSize size = grid(title);
    std::vector<report::MapCell> cells = map_->cells(size.columns * size.rows);
    if (options_.map_text()) {
      std::string text = report::map_text(*map_, cells, size.columns, title, setup_.map_glyphs);
      targets.output.write(text.data(), text.size());
    }
    if (!options_.map_svg.empty()) {
      std::string svg = report::map_svg(*map_, cells, size.columns, title);
      int error = platform::write_file(options_.map_svg.c_str(), svg.data(), svg.size());
      if (error != 0) {
        targets.error_lines.push_back("cannot write '" + options_.map_svg +
                                      "': " + std::strerror(error));
        drawn = false;
      }
    }
  }
  if (!summary_ || options_.format == Format::json) return drawn;
  std::vector<std::string> lines = report::summary_lines(
      summary_->counts(), {file1_length, file2_length, summary_->elapsed_ms()});
  // After a blank line in the reports for the eye; alone in the error lines.
  if (!options_.for_scripts()) {
    targets.console.put_line("");
    for (const std::string& line : lines)
      targets.console.put_line(line);
  } else if (options_.map_text() || options_.format == Format::hex) {
    std::string text = "\n";
    for (const std::string& line : lines)
      text += line + "\n";
    targets.output.write(text.data(), text.size());
  } else {
    targets.error_lines.insert(targets.error_lines.end(), lines.begin(), lines.end());
  }
  return drawn;
}

std::string RunViews::json_fields(device::OutputSink& output, std::int64_t file1_length,
                                  std::int64_t file2_length) {
  std::string fields;
  if (map_ && options_.map) {
    set_map_end(file1_length, file2_length);
    report::GridSize size = grid({file1_shown_, file2_shown_, file1_length, file2_length});
    std::vector<report::MapCell> cells = map_->cells(size.columns * size.rows);
    std::string lines = report::map_json_lines(cells);
    output.write(lines.data(), lines.size());
    fields += report::map_json_fields(cells, size.columns);
  }
  if (summary_) {
    fields += report::summary_json_fields(summary_->counts(),
                                          {file1_length, file2_length, summary_->elapsed_ms()});
  }
  return fields;
}

}  // namespace run
