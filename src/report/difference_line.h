// The difference line: one console line per differing byte, with the offset in decimal and
// hexadecimal and both byte values in decimal, hexadecimal and as characters.
#pragma once

#include <cstdint>

#include "device/console.h"

namespace report {

void put_difference_line(device::Console& console, std::int64_t offset, unsigned char x1,
                         unsigned char x2);

}  // namespace report
