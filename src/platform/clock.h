// The one clock of the program: whole milliseconds that only move forward.
#pragma once

#include <cstdint>

namespace platform {

std::int64_t steady_milliseconds();

}  // namespace platform
