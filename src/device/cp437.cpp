#include "device/cp437.h"

#include <array>

namespace device {

namespace {

// The glyph of every byte as UTF-8, 16 codes a row; 0 and 255 are blank cells.
// clang-format off
constexpr const char* utf8_glyphs[256] = {
    // 0x00
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    // 0x10
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    // 0x20
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    // 0x30
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    // 0x40
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    // 0x50
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    // 0x60
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    // 0x70
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    // 0x80
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    // 0x90
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    // 0xA0
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    // 0xB0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    // 0xC0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    // 0xD0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    // 0xE0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    // 0xF0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// A plain ASCII stand-in for every byte, for terminals that cannot show the glyphs.
constexpr char ascii_glyphs[] =
    " ooo***.#o#mfdd*"   // 0x00
    "><|!PS_|^v><L-^v"   // 0x10
    " !\"#$%&'()*+,-./"  // 0x20
    "0123456789:;<=>?"   // 0x30
    "@ABCDEFGHIJKLMNO"   // 0x40
    "PQRSTUVWXYZ[\\]^_"  // 0x50
    "`abcdefghijklmno"   // 0x60
    "pqrstuvwxyz{|}~^"   // 0x70
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    "###|||++++|+++++"   // 0xB0
    "++++-+++++++++=+"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFTOdIfeU"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0
// clang-format on
static_assert(sizeof ascii_glyphs == 257);

constexpr std::array<Glyph, 256> make_glyphs(bool utf8) {
  std::array<Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    Glyph& glyph = glyphs[static_cast<std::size_t>(code)];
    if (utf8) {
      const char* text = utf8_glyphs[code];
      while (text[glyph.size] != 0) {
        glyph.bytes[glyph.size] = text[glyph.size];
        ++glyph.size;
      }
    } else {
      glyph.bytes[0] = ascii_glyphs[code];
      glyph.size = 1;
    }
  }
  return glyphs;
}

constexpr std::array<Glyph, 256> utf8_table = make_glyphs(true);
constexpr std::array<Glyph, 256> ascii_table = make_glyphs(false);

}  // namespace

const std::array<Glyph, 256>& glyph_table(GlyphSet set) {
  return set == GlyphSet::utf8 ? utf8_table : ascii_table;
}

}  // namespace device
