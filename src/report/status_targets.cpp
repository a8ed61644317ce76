#include "report/status_targets.h"

#include <optional>

#include "device/screen.h"
#include "platform/output.h"

namespace report {

namespace {

// A terminal that tells no size is taken to be as wide as the screen.
constexpr std::int64_t usual_columns = device::screen_width;

// ESC 7 and ESC 8 keep the cursor of the output area around a visit to row.
std::string on_row(platform::Row row, std::string_view what) {
  std::string bytes =
      "\x1b"
      "7\x1b[";
  bytes += std::to_string(row.number());
  bytes += ";1H";
  bytes += what;
  bytes +=
      "\x1b"
      "8";
  return bytes;
}

// From the output's cursor to the end of the screen, where nothing but the status line
// stands, wherever the terminal has put it; the cursor kept.
constexpr std::string_view erase_below_cursor =
    "\x1b"
    "7\x1b[J\x1b"
    "8";

}  // namespace

std::int64_t LastRowStatus::columns() {
  auto size = platform::terminal_size(platform::standard_output);
  return size ? size->columns() : usual_columns;
}

void LastRowStatus::show(std::string_view text) {
  console_.flush();
  auto size = platform::terminal_size(platform::standard_output);
  // A terminal of one row has no row to spare.
  if (!size || size->last_row <= platform::Row::first()) return;
  int resizes = terminal_.resize_count();
  std::string bytes;
  // After a change of size the old line may be anywhere below the output's cursor: carried
  // over several rows by a terminal that re-wraps as it narrows, left on its row by one
  // that grew taller, moved down with the output by one that pulls its scrollback back.
  // The output area holds nothing below its cursor: all of that is erased first.
  if (shown_ && resizes != resizes_at_draw_) bytes = erase_below_cursor;
  // Without autowrap a line made for a wider terminal than the one now is cut short
  // rather than carried onto the row above.
  bytes += on_row(size->last_row, "\x1b[?7l" + std::string(text) + "\x1b[K\x1b[?7h");
  if (!printer_.show(platform::standard_output, bytes, erase_below_cursor,
                     platform::StatusPlace::own_row))
    return;
  shown_ = true;
  resizes_at_draw_ = resizes;
}

bool LastRowStatus::stale() {
  return shown_ && terminal_.resize_count() != resizes_at_draw_;
}

void LastRowStatus::erase() {
  if (!shown_) return;
  console_.flush();
  printer_.erase();
  shown_ = false;
}

std::int64_t StandardErrorStatus::columns() {
  auto size = platform::terminal_size(platform::standard_error);
  return size ? size->columns() : usual_columns;
}

void StandardErrorStatus::show(std::string_view text) {
  std::string bytes = "\r";
  bytes += text;
  bytes += "\x1b[K";
  printer_.show(platform::standard_error, bytes, "\r\x1b[K", platform::StatusPlace::in_place);
}

void StandardErrorStatus::erase() {
  printer_.erase();
}

}  // namespace report
