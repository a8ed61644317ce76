#include "compare/scan.h"

#include "compare/first_difference.h"
#include "report/difference_line.h"

namespace compare {

namespace {

constexpr std::int64_t byte_scan_length = 100;

report::Flow end_of_range(const ScanContext& context) {
  if (context.diff_count == 0) context.console.put_line("No differences encountered ...");
  return report::Flow::range_done;
}

// Positions 1 to 100 of the window, one by one, with a poll before each.
report::Flow byte_scan(const ScanContext& context, std::int64_t window_offset,
                       std::int64_t end_offset) {
  const WindowBuffer& window1 = context.files.window(1);
  const WindowBuffer& window2 = context.files.window(2);
  for (std::int64_t window_position = 1; window_position <= byte_scan_length; ++window_position) {
    report::Flow flow = report::react_to_key(context.console, context.keyboard.poll_key());
    if (flow != report::Flow::go_on) return flow;
    // Compared as distances: offsets near the largest one must not overflow.
    if (window_position - 1 > end_offset - window_offset) return end_of_range(context);
    std::int64_t byte_offset = window_offset + window_position - 1;
    unsigned char x1 = window1[window_position - 1];
    unsigned char x2 = window2[window_position - 1];
    if (x1 != x2) {
      report::put_difference_line(context.console, byte_offset, x1, x2);
      flow = context.pager.page_check();
      if (flow != report::Flow::go_on) return flow;
      ++context.diff_count;
    }
  }
  return report::Flow::go_on;
}

}  // namespace

std::int64_t ladder_step(std::size_t equal_prefix) {
  static constexpr std::int64_t rungs[] = {10000, 5000, 2500, 1000, 500, 100};
  for (std::int64_t rung : rungs) {
    if (equal_prefix >= static_cast<std::size_t>(rung)) return rung;
  }
  return 0;
}

report::Flow scan(const ScanContext& context, const Range& range) {
  std::int64_t window_offset = range.start_offset;
  for (;;) {
    context.files.read_window(1, window_offset);
    context.files.read_window(2, window_offset);
    const WindowBuffer& window1 = context.files.window(1);
    const WindowBuffer& window2 = context.files.window(2);
    std::int64_t window_step =
        ladder_step(first_difference(window1.data(), window2.data(), window_size));
    if (window_step == 0) {
      report::Flow flow = byte_scan(context, window_offset, range.end_offset);
      if (flow != report::Flow::go_on) return flow;
      window_step = byte_scan_length;
    }
    bool past_end = window_step > range.end_offset - window_offset;
    if (!past_end) window_offset += window_step;
    report::Flow flow = report::react_to_key(context.console, context.keyboard.poll_key());
    if (flow != report::Flow::go_on) return flow;
    if (past_end) break;
  }
  return end_of_range(context);
}

}  // namespace compare
