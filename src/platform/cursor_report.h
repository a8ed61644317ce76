// The terminal's answer to "where is the cursor": the position it names and finding it
// among other bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// 1-based, as the terminal reports it.
struct CursorPosition {
  std::int64_t row = 0;
  std::int64_t column = 0;
};

// Finds "ESC [ row ; column R" in bytes; on success cuts it out of them, leaving the
// bytes around it in order.
std::optional<CursorPosition> cut_cursor_report(std::string& bytes);

}  // namespace platform
