// The views of a run beside or instead of its listing: the difference map (text, JSON
// lines, SVG picture), the summary, the bytes side by side. Built before the scan as its observers,
// drawn once it has ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/range.h"
#include "device/console.h"
#include "device/output_sink.h"
#include "report/difference_map.h"
#include "report/error_lines.h"
#include "report/hex_view.h"
#include "report/scan_observer.h"
#include "report/scan_summary.h"
#include "run/command_line.h"

namespace run {

// What the views need to know of the run and of where they are drawn.
struct ViewSetup {
  std::string_view file1_name;
  std::string_view file2_name;
  std::int64_t file1_length = 0;
  std::int64_t file2_length = 0;
  compare::Range range;
  // The end asked for (the /E value, or the default), inclusive.
  std::int64_t asked_end = 0;
  // The text map is drawn on a terminal, its size read when it is drawn.
  bool map_on_terminal = false;
  report::MapGlyphs map_glyphs = report::MapGlyphs::utf8;
  // Where the side-by-side rows go as the scan finds them, and whether in colour.
  device::OutputSink* rows_output = nullptr;
  bool rows_in_colour = false;
  // The rows go to a terminal: narrower than a side-by-side row, it has each row as two
  // lines.
  bool rows_on_terminal = false;
};

class RunViews {
 public:
  // The grid of a map drawn to a file or a pipe, without --map=COLSxROWS.
  static constexpr std::int64_t fixed_columns = 64;
  static constexpr std::int64_t fixed_rows = 16;

  RunViews(const Options& options, const ViewSetup& setup);

  void add_observers(report::ScanObservers& observers);
  // The map or the rows replace the listing: nobody takes the differences one by one.
  bool replace_listing() const { return options_.map || hex_.has_value(); }
  // The bytes that differ where both files have a byte, as the views counted them.
  std::int64_t differing() const { return map_ ? map_->differing() : hex_ ? hex_->differing() : 0; }

  // Where the views are drawn after the scan.
  struct Targets {
    device::Console& console;  // the classic report's
    device::OutputSink& output;
    // The lines for standard error, told by the run once standard output has ended.
    std::vector<std::string>& error_lines;
  };
  // After the scan, with the files' lengths as known then (-1: not known): the text map
  // on output, the picture in its file (a failure to write it is an error line, and
  // false), the summary's lines after the report (for a listing in lines, error lines).
  // A run in JSON has its views from json_fields.
  bool draw(const Targets& targets, std::int64_t file1_length, std::int64_t file2_length);
  // For a run in JSON: the map's cell lines on output, and the members that the map and
  // the summary add to the summary line.
  std::string json_fields(device::OutputSink& output, std::int64_t file1_length,
                          std::int64_t file2_length);

 private:
  // A map whose end was not known before the scan learns it from the lengths known after.
  void set_map_end(std::int64_t file1_length, std::int64_t file2_length);
  // The grid the map is drawn with now.
  report::GridSize grid(const report::MapTitle& title) const;

  const Options& options_;
  ViewSetup setup_;
  std::string file1_shown_;
  std::string file2_shown_;
  std::optional<report::DifferenceMap> map_;
  std::optional<report::ScanSummary> summary_;
  std::optional<report::HexView> hex_;
};

}  // namespace run
