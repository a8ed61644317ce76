#include "report/pager.h"

namespace report {

Flow abort_run(Console& console) {
  console.put_line("");
  console.put_line("PROGRAM ABORTED (<ESC> key was pressed)");
  return Flow::aborted;
}

Flow react_to_key(Console& console, int key_code) {
  if (key_code == input_ended) return Flow::input_ended;
  if (key_code == esc_key) return abort_run(console);
  return Flow::go_on;
}

Pager::Pager(Console& console, Keyboard& keyboard, std::int64_t page_length,
             std::int64_t& line_count)
    : console_(console), keyboard_(keyboard), page_length_(page_length), line_count_(line_count) {}

Flow Pager::page_check() {
  ++line_count_;
  if (page_length_ <= 0 || line_count_ != page_length_) return Flow::go_on;
  console_.put_text("Press <ANY KEY> to continue or <ESC> to abort...");
  Flow flow = react_to_key(console_, keyboard_.wait_key());
  if (flow != Flow::go_on) return flow;
  console_.put_line("");
  line_count_ = 0;
  return Flow::go_on;
}

}  // namespace report
