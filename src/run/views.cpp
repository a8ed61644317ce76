#include "run/views.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/output.h"
#include "platform/terminal_session.h"

namespace run {

RunViews::RunViews(const Options& options, const ViewSetup& setup)
    : options_(options),
      setup_(setup),
      file1_shown_(report::safe_text(setup.file1_name)),
      file2_shown_(report::safe_text(setup.file2_name)) {
  if (!options.map && options.map_svg.empty()) return;
  const compare::Range& range = setup.range;
  // The map reaches the end of the longer file, or the end asked for if nearer: the
  // offsets past the shorter one show as such.
  std::int64_t longer = std::max(setup.file1_length, setup.file2_length);
  std::int64_t asked_past = setup.asked_end == std::numeric_limits<std::int64_t>::max()
                                ? setup.asked_end
                                : setup.asked_end + 1;
  std::int64_t end = std::max(range.start_offset, std::min(asked_past, longer));
  std::int64_t planned = 0;
  if (options.map_columns > 0) {
    planned = options.map_columns * options.map_rows;
  } else if (!(options.map_text() && setup.map_on_terminal)) {
    planned = fixed_columns * fixed_rows;
  }
  map_.emplace(range.start_offset, end, range.min_length, planned);
}

void RunViews::add_observers(report::ScanObservers& observers) {
  if (map_) observers.add(*map_);
}

report::GridSize RunViews::grid() const {
  if (options_.map_columns > 0) return {options_.map_columns, options_.map_rows};
  if (options_.map_text() && setup_.map_on_terminal) {
    if (auto size = platform::terminal_size(platform::standard_output)) {
      return report::grid_for_terminal(size->last_row.number(), size->columns(), map_->end());
    }
  }
  return {fixed_columns, fixed_rows};
}

bool RunViews::draw(device::OutputSink& output, report::ErrorLines& errors) {
  if (!map_) return true;
  report::GridSize size = grid();
  std::vector<report::MapCell> cells = map_->cells(size.columns * size.rows);
  report::MapTitle title{file1_shown_, file2_shown_, setup_.file1_length, setup_.file2_length};
  if (options_.map_text()) {
    std::string text = report::map_text(*map_, cells, size.columns, title, setup_.map_glyphs);
    output.write(text.data(), text.size());
  }
  if (options_.map_svg.empty()) return true;
  std::string svg = report::map_svg(*map_, cells, size.columns, title);
  int error = platform::write_file(options_.map_svg.c_str(), svg.data(), svg.size());
  if (error == 0) return true;
  errors.put("cannot write '" + options_.map_svg + "': " + std::strerror(error));
  return false;
}

std::string RunViews::draw_json(device::OutputSink& output) {
  if (!map_ || !options_.map) return {};
  report::GridSize size = grid();
  std::vector<report::MapCell> cells = map_->cells(size.columns * size.rows);
  std::string lines = report::map_json_lines(cells);
  output.write(lines.data(), lines.size());
  return report::map_json_fields(cells, size.columns);
}

}  // namespace run
