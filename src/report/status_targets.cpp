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

std::string erase_row(platform::Row row) {
  return on_row(row, "\x1b[2K");
}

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
  if (row_ && size->last_row > *row_) erase_left_behind(*row_);
  // Without autowrap a line made for a wider terminal than the one now is cut short
  // rather than carried onto the row above.
  std::string bytes = on_row(size->last_row, "\x1b[?7l" + std::string(text) + "\x1b[K\x1b[?7h");
  row_ = size->last_row;
  printer_.show(platform::standard_output, bytes, erase_row(size->last_row),
                platform::StatusPlace::own_row);
}

void LastRowStatus::erase_left_behind(platform::Row row) {
  // A terminal that pulls lines back from its scrollback as it grows (xterm) has moved the
  // old row down with the output, and the row of that number now holds a report line; one
  // that does not has left the line where it was, below the cursor, where the output area
  // holds nothing. Only the cursor tells them apart: without its report the row is left.
  std::optional<platform::CursorPosition> cursor =
      terminal_.query_cursor(platform::TerminalSession::answer_wait_ms);
  if (cursor && cursor->row < row) {
    std::string bytes = erase_row(row);
    printer_.write(platform::standard_output, bytes.data(), bytes.size());
  }
}

void LastRowStatus::erase() {
  if (!row_) return;
  console_.flush();
  printer_.erase();
  row_.reset();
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
