// The terminal's answer to "where is the cursor": the position it names, the one reading of
// its grammar "ESC [ row ; column R", and finding it among other bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/coordinates.h"

namespace platform {

struct CursorPosition {
  Row row;
  Column column;
};

// How bytes that begin with ESC stand to a cursor report: a whole one at their start, the
// start of one that more bytes may complete, or none. Row and column are 1 to 6 digits.
struct CursorReportMatch {
  enum class Kind { none, incomplete, whole };
  Kind kind = Kind::none;
  std::size_t length = 0;   // whole: the bytes it takes
  CursorPosition position;  // whole: what it names
};
CursorReportMatch match_cursor_report(std::string_view bytes);

// Finds "ESC [ row ; column R" in bytes; on success cuts it out of them, leaving the
// bytes around it in order.
std::optional<CursorPosition> cut_cursor_report(std::string& bytes);

}  // namespace platform
