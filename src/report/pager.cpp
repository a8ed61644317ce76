/*
 * Stops the report at each full page, asks for a key and starts the next page unless that key ends
 * the run.
 */
#include "report/pager.h"

#include "report/status_line.h"

namespace report {

Pager::Pager(device::Console& console, device::Keyboard& keyboard, std::int64_t page_length,
             std::int64_t run_start)
    : console_(console), keyboard_(keyboard), page_length_(page_length), page_start_(run_start) {}

Flow Pager::page_check() {
  // Only an exact match pauses: a page length the header lines have already passed never does.
  if (page_length_ <= 0 || line_count() != page_length_) return Flow::go_on;
  if (status_) status_->pause();
  console_.put_text("Press <ANY KEY> to continue or <ESC> to abort...");
  int key = keyboard_.wait_key();
  if (status_) status_->resume();
  Flow flow = react_to_key(console_, key);
  if (flow != Flow::go_on) return flow;
  // The prompt's line is no line of the page.
  console_.put_line("");
  page_start_ = console_.lines_put();
  return Flow::go_on;
}

}  // namespace report
