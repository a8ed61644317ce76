#include "report/error_lines.h"

#include <cstddef>
#include <string>

namespace report {

namespace {

// The length of the valid UTF-8 sequence at text[at] (shortest form, no surrogate, at most
// U+10FFFF), or 0 when none starts there.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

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
    std::size_t length = c >= 0x80 ? utf8_length(text, at) : 0;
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
  sink_.write(line.data(), line.size());
}

void ErrorLines::put_try_help() {
  constexpr std::string_view line = "Try 'duoscan --help'.\n";
  sink_.write(line.data(), line.size());
}

}  // namespace report
