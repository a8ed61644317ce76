#include "report/error_lines.h"

#include <cstddef>
#include <string>

#include "device/text.h"

namespace report {

namespace {

void append_escaped(unsigned char c, std::string& out) {
  constexpr char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 0xF];
}

}  // namespace

std::string safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    std::size_t length = c >= 0x80 ? device::utf8_sequence_length(text, at) : 0;
    // U+0080 to U+009F, the C1 controls, which some terminals obey in UTF-8 too.
    bool c1_control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (length > 0 && !c1_control) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    std::size_t escaped = c1_control ? 2 : 1;
    for (std::size_t i = 0; i < escaped; ++i)
      append_escaped(static_cast<unsigned char>(text[at + i]), out);
    at += escaped;
  }
  return out;
}

void ErrorLines::put(std::string_view text) {
  std::string line = "duoscan: ";
  line += safe_text(text);
  line += '\n';
  try {
    sink_.write(line.data(), line.size());
  } catch (const device::ReaderGone&) {
    // Nobody reads standard error: the line is dropped, and the run goes on for standard
    // output and its status.
  }
}

void ErrorLines::put_try_help() {
  constexpr std::string_view line = "Try 'duoscan --help'.\n";
  try {
    sink_.write(line.data(), line.size());
  } catch (const device::ReaderGone&) {
    // Dropped, as every error line nobody reads.
  }
}

}  // namespace report
