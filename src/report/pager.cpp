#include "report/pager.h"

namespace report {

Flow abort_run(device::Console& console) {
  console.put_line("");
  console.put_line("PROGRAM ABORTED (<ESC> key was pressed)");
  return Flow::aborted;
}

Flow react_to_key(device::Console& console, int key_code) {
  if (key_code == device::input_ended) return Flow::input_ended;
  if (key_code == device::esc_key) return abort_run(console);
  return Flow::go_on;
}

Pager::Pager(device::Console& console, device::Keyboard& keyboard, std::int64_t page_length,
             std::int64_t run_start)
    : console_(console), keyboard_(keyboard), page_length_(page_length), page_start_(run_start) {}

Flow Pager::page_check() {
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
