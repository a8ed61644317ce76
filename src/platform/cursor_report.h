// The terminal's answer to "where is the cursor": the position it names and finding it
// among other bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/coordinates.h"

namespace platform {

struct CursorPosition {
  Row row;
  Column column;
};

// Finds "ESC [ row ; column R" in bytes; on success cuts it out of them, leaving the
// bytes around it in order.
std::optional<CursorPosition> cut_cursor_report(std::string& bytes);

}  // namespace platform
