// The difference line: one console line per differing byte, with the offset in decimal and
// hexadecimal and both byte values in decimal, hexadecimal and as characters.
#pragma once

#include <cstdint>

#include "device/console.h"

namespace report {

void put_difference_line(device::Console& console, std::int64_t offset, unsigned char x1,
                         unsigned char x2);

// The lines of count differing bytes from offset on (x1[i] != x2[i]), as put one by one.
void put_difference_lines(device::Console& console, std::int64_t offset, const unsigned char* x1,
                          const unsigned char* x2, std::int64_t count);

}  // namespace report
