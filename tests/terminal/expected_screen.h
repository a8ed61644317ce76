// Screen rows that several terminal tests expect: the banner, the run header and the
// difference lines of files made of repeated letters.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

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

inline const std::vector<std::string> banner_rows = {
    "",
    "DUOSCAN v1.00 - The BYTE for BYTE File Comparison Utility - 03/05/93",
    "Linux edition - free to use, copy and share",
    "",
};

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

// The usage text shown when fewer than two names are given.
inline const std::vector<std::string> usage_rows = {
    "Usage: DUOSCAN File1 File2 [/S:start] [/E:end] [/P:page]",
    "",
    "Where: File1 = first file to compare",
    "       File2 = second file to compare to first",
    "       start = optional offset to START comparison",
    "         end = optional offset to END comparison",
    "        page = page length in lines (default is NON-STOP)",
    "",
    "DUOSCAN compares two files of ANY size BYTE for BYTE showing all",
    "differences in DECimal, HEXadecimal and ASCII CHaRacter values.",
    "",
};

inline const std::string pause_prompt = "Press <ANY KEY> to continue or <ESC> to abort...";
inline const std::string abort_message = "PROGRAM ABORTED (<ESC> key was pressed)";
inline const std::string no_differences = "No differences encountered ...";

}  // namespace terminal_test
