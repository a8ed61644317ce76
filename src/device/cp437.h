// Code page 437: the glyph each byte shows on the screen, as UTF-8 or as a plain ASCII
// stand-in for terminals whose character set is not UTF-8.
#pragma once

#include <array>
#include <cstdint>

namespace device {

struct Glyph {
  char bytes[4] = {};
  std::uint8_t size = 0;
};

enum class GlyphSet { utf8, ascii };

const std::array<Glyph, 256>& glyph_table(GlyphSet set);

}  // namespace device
