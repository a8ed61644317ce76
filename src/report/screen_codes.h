// The control codes a screen acts on instead of showing a glyph: the bell, the tab, the
// line and page codes and the four cursor moves. The difference line shows a blank for them.
#pragma once

#include <array>

namespace report {

constexpr std::array<unsigned char, 10> acted_on_codes = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};

constexpr bool acted_on(unsigned char code) {
  for (unsigned char acted : acted_on_codes) {
    if (acted == code) return true;
  }
  return false;
}

}  // namespace report
