#include "report/error_lines.h"

#include <string>

namespace report {

void ErrorLines::put(std::string_view text) {
  std::string line = "duoscan: ";
  line += text;
  line += '\n';
  sink_.write(line.data(), line.size());
}

void ErrorLines::put_try_help() {
  constexpr std::string_view line = "Try 'duoscan --help'.\n";
  sink_.write(line.data(), line.size());
}

}  // namespace report
