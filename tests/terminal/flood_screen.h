// Reading the screen during a flood of difference lines of 'A' against 'B': which offsets
// it shows and whether the lines scroll within the output area.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "expected_screen.h"
#include "pty_session.h"

namespace terminal_test {

// The offset in a difference line of 'A' against 'B', or -1 when row is none.
inline long a_against_b_offset(const std::string& row) {
  std::optional<ShownDifference> shown = read_difference_row(row);
  if (!shown || stated_row(row) != a_against_b_line(shown->offset)) return -1;
  return shown->offset;
}

inline long newest_offset_shown(const PtySession& session) {
  long newest = -1;
  for (int row = 0; row < session.rows(); ++row)
    newest = std::max(newest, a_against_b_offset(session.row_text(row)));
  return newest;
}

// The status line of a run that lasts: drawn whole, it ends with its hint.
inline bool is_status_line(const std::string& row) {
  return row.ends_with("ESC aborts");
}

// The lines scroll within every row but the last: the cursor row (the second last) holds
// at most part of a line, the two rows above it consecutive lines, the last row nothing
// or, once the scan has lasted a second (a slow build, a loaded machine), the status line.
// Were the whole screen scrolling, the row above an empty last row would hold a whole line.
inline bool scrolling_within_output_area(const PtySession& session) {
  int last = session.rows() - 1;
  long above = a_against_b_offset(session.row_text(last - 2));
  std::string last_row = session.row_text(last);
  return (last_row.empty() || is_status_line(last_row)) &&
         a_against_b_offset(session.row_text(last - 1)) < 0 && above > 0 &&
         a_against_b_offset(session.row_text(last - 3)) == above - 1;
}

}  // namespace terminal_test
