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
constexpr std::size_t help_column = 20;
constexpr std::size_t line_room = 79;

// "  NAMES" and its help beside it, at the column (or two spaces on, for names too long for
// it), its later lines below it. The other spellings begin the second line, or follow the
// help in parentheses.
void put_row(const OptionHelp& row, std::string& text) {
  std::string help = row.help;
  std::size_t line_end = help.find('\n');
  std::string first = help.substr(0, line_end);
  std::string rest = line_end == std::string::npos ? "" : help.substr(line_end + 1);
  std::string second_left = "  ";
  if (!row.also.empty()) {
    if (!rest.empty() && second_left.size() + row.also.size() < help_column) {
      second_left += row.also;
    } else {
      first += " (" + row.also + ")";
    }
  }
  std::string left = "  " + row.names;
  std::size_t column = left.size() < help_column ? help_column : left.size() + 2;
  if (column + first.size() > line_room) {
    text += left + "\n";
    left.clear();
    column = help_column;
  }
  text += left + std::string(column - left.size(), ' ') + first + "\n";
  if (rest.empty()) return;
  text += second_left + std::string(help_column - second_left.size(), ' ');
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
  put_row({"--", "", "what follows is names, never options (or write ./-name)"}, text);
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
