// How tests name a case made of a text: quoted, with control codes as \xNN, so that
// test listings stay on one line.
#pragma once

#include <string>
#include <string_view>

namespace run {

inline std::string listed_text(std::string_view text) {
  constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out + "\"";
}

}  // namespace run
