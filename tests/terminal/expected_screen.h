// Screen rows that several terminal tests expect: the banner, the run header and the
// difference lines of files made of repeated letters.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/report_text.h"

namespace terminal_test {

struct ScreenSize {
  int rows;
  int cols;
};

inline std::string size_name(const ScreenSize& size) {
  return std::to_string(size.cols) + "x" + std::to_string(size.rows);
}

inline std::ostream& operator<<(std::ostream& out, const ScreenSize& size) {
  return out << size_name(size);
}

// The banner and the usage text, the same rows as redirected output holds.
using e2e::banner_rows;
using e2e::usage_rows;

// The fourteen rows from the banner to the empty line after the ESC hint, for a run with
// no switches over two files of which the shorter holds min_length bytes.
inline std::vector<std::string> run_header_rows(const std::string& file1, const std::string& file2,
                                                long min_length) {
  std::vector<std::string> rows = banner_rows;
  std::vector<std::string> rest = {
      "Page Length = NON-STOP",
      "",
      "Now Comparing... '" + file1 + "' <vs> '" + file2 + "'",
      "",
      "Comparison START OFFSET:: 0 (FIRST byte)",
      "",
      "Comparison END OFFSET:: " + std::to_string(min_length) + " (LAST byte)",
      "",
      "Press <ESC> anytime to ABORT program...",
      "",
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

// The difference line at an offset below 100000000 as the screen shows it: the offset in
// eight places, its hex digits left-aligned in seven, each value right-aligned in its
// decimal and hex fields, and the glyphs the two bytes show as.
inline std::string difference_row(long offset, int x1, int x2, const std::string& glyph1,
                                  const std::string& glyph2) {
  char fields[120];
  (void)std::snprintf(fields, sizeof fields,
                      "OFFSET::%8ld\u00b7Hex %-7lX    Dec %3d <> %3d    Hex %2X <> %2X    Char ",
                      offset, offset, x1, x2, x1, x2);
  return fields + glyph1 + " <> " + glyph2;
}

// The difference line where file 1 holds 'A' and file 2 'B'.
inline std::string a_against_b_line(long offset) {
  return difference_row(offset, 'A', 'B', "A", "B");
}

using e2e::pause_prompt;
inline const std::string abort_message = "PROGRAM ABORTED (<ESC> key was pressed)";
inline const std::string no_differences = "No differences encountered ...";

}  // namespace terminal_test
