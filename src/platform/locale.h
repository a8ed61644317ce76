// What the environment's locale says about the characters the terminal shows.
#pragma once

namespace platform {

// Whether the environment's locale writes UTF-8. The process's own locale stays "C".
bool locale_uses_utf8();

}  // namespace platform
