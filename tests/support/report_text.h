// What the end-to-end and terminal tests expect of a report: its fixed texts written out
// once as they are printed, and its difference lines read back into their offsets and
// byte values, so that a run's lines are checked against the fixture's own differences.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The banner and the usage text, a row each, without their line ends.
inline const std::vector<std::string> banner_rows = {
    "",
    "DUOSCAN v1.00 - The BYTE for BYTE File Comparison Utility - 03/05/93",
    "Linux edition - free to use, copy and share",
    "",
};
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

// Rows as redirected output holds them: each ended by CR LF.
inline std::string crlf_lines(const std::vector<std::string>& rows) {
  std::string bytes;
  for (const std::string& row : rows)
    bytes += row + "\r\n";
  return bytes;
}
inline std::string crlf_lines(std::initializer_list<std::string_view> rows) {
  std::string bytes;
  for (std::string_view row : rows)
    bytes.append(row).append("\r\n");
  return bytes;
}

inline const std::string banner = crlf_lines(banner_rows);
inline const std::string usage = crlf_lines(usage_rows);
inline const std::string no_differences = "No differences encountered ...\r\n";
inline const std::string pause_prompt = "Press <ANY KEY> to continue or <ESC> to abort...";
// One line end (an empty line in the scan, the end of the prompt line at a pause), then
// the message.
inline const std::string abort_lines = "\r\nPROGRAM ABORTED (<ESC> key was pressed)\r\n";

// A run's header up to the ESC hint: the banner, then these lines as printed (page_line
// after "Page Length =", the others after "Comparison START OFFSET::" and "... END ...").
inline std::string header_lines(std::string_view page_line, std::string_view names_line,
                                std::string_view start_line, std::string_view end_line) {
  return banner +
         crlf_lines({std::string("Page Length =") + std::string(page_line), "", names_line, "",
                     std::string("Comparison START OFFSET::") + std::string(start_line), "",
                     std::string("Comparison END OFFSET::") + std::string(end_line), "",
                     "Press <ESC> anytime to ABORT program...", ""});
}

// The header of a run of one.bin against two.bin, its range lines as printed.
inline std::string pair_header(std::string_view start_line, std::string_view end_line,
                               std::string_view page_line = " NON-STOP") {
  return header_lines(page_line, "Now Comparing... 'one.bin' <vs> 'two.bin'", start_line, end_line);
}

// One difference as the tests state it, and as summarized() writes a difference line.
struct Difference {
  std::int64_t offset;
  int x1;
  int x2;
};
inline std::string line_of(const Difference& d) {
  std::string line = "<";
  line.append(std::to_string(d.offset)).append(" ").append(std::to_string(d.x1));
  return line.append(" ").append(std::to_string(d.x2)).append(">\r\n");
}
inline std::string line_of(std::int64_t offset, unsigned char x1, unsigned char x2) {
  return line_of(Difference{offset, x1, x2});
}

// The output with every difference line that stands on one line replaced by
// "<offset x1 x2>", read from its decimal fields once its hex fields agree with them;
// everything else is kept as it is, a malformed difference line too.
inline std::string summarized(std::string_view output) {
  static const std::regex difference(
      "OFFSET::(?: *|%)([0-9]+)\xFA"
      "Hex ([0-9A-F]+) +Dec +([0-9]+) <> +([0-9]+) +Hex +([0-9A-F]+) <> +([0-9A-F]+) +"
      "Char [^\r\n]? <> [^\r\n]?");
  std::string result;
  std::size_t from = 0;
  for (std::size_t end; (end = output.find("\r\n", from)) != std::string_view::npos;
       from = end + 2) {
    std::string row(output.substr(from, end - from));
    std::smatch field;
    if (std::regex_match(row, field, difference)) {
      auto number = [&](int i, int base) { return std::stoull(field[i].str(), nullptr, base); };
      if (number(1, 10) == number(2, 16) && number(3, 10) == number(5, 16) &&
          number(4, 10) == number(6, 16)) {
        result +=
            line_of(Difference{static_cast<std::int64_t>(number(1, 10)),
                               static_cast<int>(number(3, 10)), static_cast<int>(number(4, 10))});
        continue;
      }
    }
    result.append(row).append("\r\n");
  }
  result.append(output.substr(from));
  return result;
}

// The summarized lines of every offset in [from, to) at which the two contents differ,
// a byte past the end of one of them reading as 0.
inline std::string lines_where_they_differ(std::string_view file1, std::string_view file2,
                                           std::int64_t from, std::int64_t to) {
  std::string lines;
  for (std::int64_t at = from; at < to; ++at) {
    std::size_t i = static_cast<std::size_t>(at);
    unsigned char x1 = i < file1.size() ? static_cast<unsigned char>(file1[i]) : 0;
    unsigned char x2 = i < file2.size() ? static_cast<unsigned char>(file2[i]) : 0;
    if (x1 != x2) lines += line_of(at, x1, x2);
  }
  return lines;
}

}  // namespace e2e
