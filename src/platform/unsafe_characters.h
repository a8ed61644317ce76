// Which characters text shown on a terminal must not hold as they stand: the one rule for a
// name on the screen, in an error line and in a JSON string.
#pragma once

namespace platform {

// The characters a terminal obeys (the C0 controls, DEL, and the C1 controls, which some
// terminals obey in UTF-8 too) and the format characters that reorder or hide the text
// around them (the bidirectional controls U+061C, U+200E, U+200F, U+202A to U+202E and
// U+2066 to U+2069; the zero-width U+200B to U+200D and U+FEFF), with which one name
// could rewrite a line or show as another.
constexpr bool unsafe_to_show(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace platform
