// What the environment tells about the terminal: the characters its locale shows, and
// whether TERM lets it take control sequences at all.
#pragma once

namespace platform {

// Whether the environment's locale writes UTF-8. The process's own locale stays "C".
bool locale_uses_utf8();

// False for TERM=dumb, a terminal that cannot move its cursor (an Emacs shell buffer,
// some CI log viewers): it gets plain lines and no control sequence.
bool terminal_takes_control_sequences();

}  // namespace platform
