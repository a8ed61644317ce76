/*
 * Turns a polled key code into a Flow value and keeps no state, so a second ESC would write the
 * abort lines again.
 */
#include "report/flow.h"

#include "device/console.h"
#include "device/keyboard.h"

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

}  // namespace report
