// Screen rows that several terminal tests expect: the banner and the run header written
// out as shown, and the difference rows read back into what they tell, so that a run's
// rows are checked against the fixture's own differences.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <regex>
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

// A difference row as the screen shows it, written out: offset 0, 'A' against 'B'. Every
// difference row below offset 100000000 has its labels in the same columns.
inline const std::string literal_difference_row =
    "OFFSET::       0\u00b7Hex 0          Dec  65 <>  66    Hex 41 <> 42    Char A <> B";

// What a difference row tells, read back from the screen.
struct ShownDifference {
  long offset;
  int x1;
  int x2;
  std::string glyph1;
  std::string glyph2;
};

namespace detail {

// The fields of a difference row, each with the blanks that pad it: (1) blanks and (2) the
// offset, (3) its hex digits and (4) blanks, then for each value (5, 7) blanks and (6, 8)
// its decimal digits, (9, 11) blanks and (10, 12) its hex digits, and the glyphs (13, 14).
// The second glyph may be a blank, which the row's end loses.
inline const std::regex& difference_fields() {
  static const std::regex fields(
      "OFFSET::( *)([0-9]+)\u00b7Hex ([0-9A-F]+)( *)Dec( *)([0-9]+) <>( *)([0-9]+)    "
      "Hex( *)([0-9A-F]+) <>( *)([0-9A-F]+)    Char (.+?) <>(?: (.+))?");
  return fields;
}

// The width of each padded field: a field and its blanks together.
inline std::vector<std::ptrdiff_t> field_widths(const std::smatch& field) {
  return {field.length(1) + field.length(2),  field.length(3) + field.length(4),
          field.length(5) + field.length(6),  field.length(7) + field.length(8),
          field.length(9) + field.length(10), field.length(11) + field.length(12)};
}

}  // namespace detail

// Reads row as a difference row: its fields as wide as the literal row has them (so that
// every label stands in its column), the offset right-aligned before "·Hex" and its hex
// digits left-aligned after it, the values right-aligned, and the decimal and hex fields
// agreeing. None when row is no such row.
inline std::optional<ShownDifference> read_difference_row(const std::string& row) {
  static const std::vector<std::ptrdiff_t> widths = [] {
    std::smatch field;
    bool matched = std::regex_match(literal_difference_row, field, detail::difference_fields());
    return matched ? detail::field_widths(field) : std::vector<std::ptrdiff_t>{};
  }();
  std::smatch field;
  if (widths.empty() || !std::regex_match(row, field, detail::difference_fields()) ||
      detail::field_widths(field) != widths)
    return std::nullopt;
  auto number = [&](int i, int base) { return std::stol(field[i].str(), nullptr, base); };
  if (number(2, 10) != number(3, 16) || number(6, 10) != number(10, 16) ||
      number(8, 10) != number(12, 16))
    return std::nullopt;
  return ShownDifference{number(2, 10), static_cast<int>(number(6, 10)),
                         static_cast<int>(number(8, 10)), field[13].str(),
                         field[14].matched ? field[14].str() : " "};
}

// A difference row as the tests state it: "<offset x1 x2 glyph1 glyph2>".
inline std::string difference_row(long offset, int x1, int x2, const std::string& glyph1,
                                  const std::string& glyph2) {
  std::string stated = "<";
  stated.append(std::to_string(offset)).append(" ").append(std::to_string(x1)).append(" ");
  stated.append(std::to_string(x2)).append(" ").append(glyph1).append(" ");
  return stated.append(glyph2).append(">");
}

// A row of the screen as the tests state it: a difference row read back into its stated
// form, any other row (a malformed difference row too) as it is.
inline std::string stated_row(const std::string& row) {
  std::optional<ShownDifference> shown = read_difference_row(row);
  if (!shown) return row;
  return difference_row(shown->offset, shown->x1, shown->x2, shown->glyph1, shown->glyph2);
}

// The difference row where file 1 holds 'A' and file 2 'B'.
inline std::string a_against_b_line(long offset) {
  return difference_row(offset, 'A', 'B', "A", "B");
}

using e2e::pause_prompt;
inline const std::string abort_message = "PROGRAM ABORTED (<ESC> key was pressed)";
inline const std::string no_differences = "No differences encountered ...";

}  // namespace terminal_test
