// The range of offsets the scan examines: the asked-for start and end clamped to the
// shorter file, and the header lines that show it.
#pragma once

#include <cstdint>

#include "device/console.h"

namespace compare {

struct Range {
  std::int64_t start_offset = 0;
  std::int64_t end_offset = 0;  // inclusive
  std::int64_t min_length = 0;
};

// Afterwards 0 <= start_offset <= end_offset <= min_length.
Range fix_range(std::int64_t start_offset, std::int64_t end_offset, std::int64_t file1_length,
                std::int64_t file2_length);

// The START and END lines and the ESC hint.
void put_range_header(device::Console& console, const Range& range);

}  // namespace compare
