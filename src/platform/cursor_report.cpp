/*
 * Reads the cursor report grammar in one forward pass that keeps no state between calls.
 * cut_cursor_report tries that reading at each ESC in turn and erases the first whole match.
 */
#include "platform/cursor_report.h"

namespace platform {

namespace {

constexpr std::size_t most_digits = 6;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

CursorReportMatch match_cursor_report(std::string_view bytes) {
  using Kind = CursorReportMatch::Kind;
  if (bytes.empty() || bytes[0] != '\x1b') return {};
  // Where the bytes run out inside the grammar, more of them may complete it.
  std::size_t i = 1;
  if (i == bytes.size()) return {Kind::incomplete, 0, {}};
  if (bytes[i++] != '[') return {};
  std::int64_t numbers[2] = {0, 0};
  constexpr char ends[2] = {';', 'R'};
  for (int n = 0; n < 2; ++n) {
    std::size_t digits = 0;
    // Stopping at six digits leaves a seventh to fail the test for the closing character, so the
    // result is none rather than incomplete.
    while (i < bytes.size() && is_digit(bytes[i]) && digits < most_digits) {
      numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
      ++i;
      ++digits;
    }
    // Must come before the next test, which reads bytes[i].
    if (i == bytes.size()) return {Kind::incomplete, 0, {}};
    if (digits == 0 || bytes[i++] != ends[n]) return {};
  }
  // For "ESC [ 12 ; 40 R" i has reached 8, the length of the report.
  return {Kind::whole, i, CursorPosition{Row(numbers[0]), Column(numbers[1])}};
}

std::optional<CursorPosition> cut_cursor_report(std::string& bytes) {
  for (std::size_t start = bytes.find('\x1b'); start != std::string::npos;
       start = bytes.find('\x1b', start + 1)) {
    CursorReportMatch match = match_cursor_report(std::string_view(bytes).substr(start));
    if (match.kind != CursorReportMatch::Kind::whole) continue;
    bytes.erase(start, match.length);
    return match.position;
  }
  return std::nullopt;
}

}  // namespace platform
