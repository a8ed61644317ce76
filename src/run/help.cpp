#include "run/help.h"

#include <string>
#include <vector>

#include "run/command_line.h"

namespace run {

#ifndef DUOSCAN_VERSION
#error "DUOSCAN_VERSION names the project's version"
#endif

namespace {

// Where each line's text begins, and the room a line has.
constexpr std::size_t help_column = 22;
constexpr std::size_t line_room = 79;

// "  -x, --name=VALUE, --other" and its help beside it, at the column (or two spaces on, for
// names too long for it; on the next line when the help would not fit), its later lines
// below it. A long option without a short one keeps the place a short one takes, so that
// the long names line up.
void put_row(const OptionHelp& row, std::string& text) {
  std::size_t line_end = row.help.find('\n');
  std::string first = row.help.substr(0, line_end);
  std::string rest = line_end == std::string::npos ? "" : row.help.substr(line_end + 1);
  std::string left = "  ";
  if (!row.short_names.empty()) {
    left += row.short_names + ", ";
  } else if (row.names.starts_with("--")) {
    left += "    ";
  }
  left += row.names;
  std::size_t column = left.size() + 2 <= help_column ? help_column : left.size() + 2;
  if (column + first.size() > line_room) {
    text += left + "\n";
    left.clear();
    column = help_column;
  }
  text += left + std::string(column - left.size(), ' ') + first + "\n";
  if (rest.empty()) return;
  text += std::string(help_column, ' ');
  for (char c : rest) {
    text += c;
    if (c == '\n') text += std::string(help_column, ' ');
  }
  text += "\n";
}

}  // namespace

std::string help_text() {
  std::string text =
      "Usage: duoscan [OPTION]... FILE1 FILE2 [/S:start] [/E:end] [/P:page]\n"
      "Lists every offset at which FILE1 and FILE2 differ, byte for byte.\n"
      "\n";
  for (const OptionHelp& row : switch_help())
    put_row(row, text);
  for (const OptionHelp& row : option_help())
    put_row(row, text);
  put_row({"", "--", "what follows is names, never options (or write ./-name)"}, text);
  text +=
      "\n"
      "Keys: ESC aborts the run; any key goes on after a page pause.\n"
      "Values are decimal (1000, 1E6) or based (&H400 hexadecimal, &O17 octal).\n"
      "By default the classic report ends at offset " +
      std::to_string(Settings::default_end_offset) +
      ": give /E: a larger value\n"
      "for bigger files; --quiet and --format read pipes and compare to the end.\n";
  return text;
}

std::string_view version_text() {
  return "duoscan " DUOSCAN_VERSION
         "\n"
         "MIT License: free to use, copy, change and share; no warranty.\n";
}

}  // namespace run
