// The user's two ways of steering a running report: the pause after each full page and
// the abort by ESC.
#pragma once

#include <cstdint>

#include "report/console.h"
#include "report/keyboard.h"

namespace report {

// How a step of the run ended: go on, or the run is over and why.
enum class Flow { go_on, range_done, aborted, input_ended };

// Writes the abort lines; the caller then ends the run.
Flow abort_run(Console& console);

// What a poll means for the scan: ESC aborts (after the abort lines), the end of the
// input ends the run, anything else is ignored.
Flow react_to_key(Console& console, int key_code);

class Pager {
 public:
  // line_count is the run's line counter, shared with the header lines before the scan.
  Pager(Console& console, Keyboard& keyboard, std::int64_t page_length, std::int64_t& line_count);

  // Counts one difference line and pauses when the page is full.
  Flow page_check();

 private:
  Console& console_;
  Keyboard& keyboard_;
  std::int64_t page_length_;
  std::int64_t& line_count_;
};

}  // namespace report
