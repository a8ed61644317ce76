// The user's two ways of steering a running report: the pause after each full page and
// the abort by ESC.
#pragma once

#include <cstdint>

#include "device/console.h"
#include "device/keyboard.h"
#include "report/flow.h"

namespace report {

class StatusLine;

class Pager {
 public:
  // The console counts the lines; the pager only marks where the page began. run_start is
  // the console's lines_put() when the run began: the banner and header lines fill the
  // first page too.
  Pager(device::Console& console, device::Keyboard& keyboard, std::int64_t page_length,
        std::int64_t run_start);

  // Whether a full page makes it pause (a page length was given).
  bool pauses() const { return page_length_ > 0; }
  // Called after each difference line; pauses when the page is full.
  Flow page_check();

  // A status line to erase before each pause and draw again after it; null: none.
  void set_status(StatusLine* status) { status_ = status; }

  // Lines put since the start of the run or since the last pause.
  std::int64_t line_count() const { return console_.lines_put() - page_start_; }

 private:
  device::Console& console_;
  device::Keyboard& keyboard_;
  std::int64_t page_length_;
  std::int64_t page_start_;
  StatusLine* status_ = nullptr;
};

}  // namespace report
