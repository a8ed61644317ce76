// The 80-column text screen on a terminal: tracks the cursor column and turns each byte
// into what the terminal must receive to show it as the screen would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/coordinates.h"

namespace device {

using platform::Column;

// The width of the text screen in columns, whatever the terminal's: every line of a run
// is laid out for it, on the screen and redirected alike.
constexpr std::int64_t screen_width = 80;

class Screen {
 public:
  virtual ~Screen() = default;
  // Appends to out what the terminal needs to show text at the cursor.
  virtual void put(std::string_view text, std::string& out) = 0;
  // A character of the terminal's own character set, its bytes as they stand, taking
  // columns cells.
  virtual void put_character(std::string_view bytes, std::int64_t columns, std::string& out) = 0;
  virtual void line_end(std::string& out) = 0;
  virtual void bell(std::string& out) = 0;
  // The cursor column, 1 to 81 (81: the line is full).
  virtual Column column() const = 0;
  // Called after out has reached the terminal.
  virtual void flushed() = 0;
};

}  // namespace device
