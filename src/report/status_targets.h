// Where the status line of a long scan is drawn: the terminal's last row below the screen's
// output area, or standard error on a terminal of its own, rewritten in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/console.h"
#include "platform/coordinates.h"
#include "platform/status_line_printer.h"
#include "platform/terminal_session.h"
#include "report/status_line.h"

namespace report {

// The last row, which the output area never scrolls into. What the console holds goes
// out first, so that the cursor leaves the output area only between whole writes.
class LastRowStatus final : public StatusTarget {
 public:
  LastRowStatus(device::Console& console, platform::TerminalSession& terminal)
      : console_(console), terminal_(terminal) {}
  std::int64_t columns() override;
  void show(std::string_view text) override;
  void erase() override;
  bool stale() override;

 private:
  device::Console& console_;
  platform::TerminalSession& terminal_;
  platform::StatusLinePrinter& printer_ = platform::status_line_printer();
  bool shown_ = false;
  int resizes_at_draw_ = 0;  // the terminal's count of resizes when the line was drawn
};

// Standard error while standard output goes elsewhere: one line, the cursor at its start.
// Other output to that terminal erases it first (the printer sees to that).
class StandardErrorStatus final : public StatusTarget {
 public:
  std::int64_t columns() override;
  void show(std::string_view text) override;
  void erase() override;

 private:
  platform::StatusLinePrinter& printer_ = platform::status_line_printer();
};

}  // namespace report
