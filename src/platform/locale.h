// What the environment tells about the terminal: the characters its locale shows, and
// whether TERM lets it take control sequences at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// Whether the environment's locale writes UTF-8. The process's own locale stays "C".
bool locale_uses_utf8();

// One piece of a text as the environment's character set reads it: a character the
// terminal shows, in columns cells (0 for a combining mark), or with columns -1 a single
// byte that is no such character: one of a character unsafe to show (unsafe_characters.h),
// or a byte that is not valid text there.
struct TextPiece {
  std::size_t size = 0;
  std::int64_t columns = -1;
  bool operator==(const TextPiece&) const = default;
};

// The pieces of text, in order; their sizes add up to the text's.
std::vector<TextPiece> locale_text_pieces(std::string_view text);

// NO_COLOR is set and not empty: the user wants no colour unless a command line asks.
bool colour_refused();

// False for TERM=dumb, a terminal that cannot move its cursor (an Emacs shell buffer,
// some CI log viewers): it gets plain lines and no control sequence.
bool terminal_takes_control_sequences();

}  // namespace platform
