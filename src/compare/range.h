// The range of offsets the scan examines: the asked-for start and end clamped to the
// shorter file, and the header lines that show it.
#pragma once

#include <cstdint>

namespace device {
class Console;
}

namespace compare {

struct Range {
  std::int64_t start_offset = 0;
  std::int64_t end_offset = 0;  // inclusive
  std::int64_t min_length = 0;
};

// Afterwards 0 <= start_offset <= end_offset <= min_length. A negative length is not known
// yet (a stream that has not ended): that file is taken to reach past every offset.
Range fix_range(std::int64_t start_offset, std::int64_t end_offset, std::int64_t file1_length,
                std::int64_t file2_length);

// The range once a file turns out to end at min_length, before the range's min_length: as
// fix_range would have made it with that length known.
void end_range_at(Range& range, std::int64_t min_length);

// Where the shorter of two files of different lengths ends, when the range reaches that
// offset; -1 otherwise (equal lengths, or a range that ends before it).
inline std::int64_t end_of_file_in_range(const Range& range, std::int64_t file1_length,
                                         std::int64_t file2_length) {
  if (file1_length == file2_length || range.end_offset < range.min_length) return -1;
  // Neither has ended: the range ended first.
  if (file1_length < 0 && file2_length < 0) return -1;
  return range.min_length;
}

// The START and END lines and the ESC hint.
void put_range_header(device::Console& console, const Range& range);

}  // namespace compare
