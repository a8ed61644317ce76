// The one clock of the program: whole milliseconds that only move forward.
#pragma once

#include <cstdint>

namespace platform {

// Async-signal-safe.
std::int64_t steady_milliseconds();

// Sleeps for about ms milliseconds (a signal may cut it short).
void sleep_milliseconds(std::int64_t ms);

}  // namespace platform
