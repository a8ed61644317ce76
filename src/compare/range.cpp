/*
 * Clamps an asked-for start and end to the shorter file, lowers them again when a file turns out
 * to end sooner, and prints them. The header shows the Range as it stands when put.
 */
#include "compare/range.h"

#include <limits>

#include "device/console.h"

namespace compare {

Range fix_range(std::int64_t start_offset, std::int64_t end_offset, std::int64_t file1_length,
                std::int64_t file2_length) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  // An unknown length counts as largest, so the other file's length wins the minimum.
  if (file1_length < 0) file1_length = largest;
  if (file2_length < 0) file2_length = largest;
  Range range;
  range.min_length = file1_length < file2_length ? file1_length : file2_length;
  if (start_offset < 0) start_offset = 0;
  if (start_offset > range.min_length) start_offset = range.min_length;
  // The start already lies within min_length, so raising the end to it stays inside: start 50, end
  // 10 give 50, 50.
  if (end_offset < start_offset) end_offset = start_offset;
  if (end_offset > range.min_length) end_offset = range.min_length;
  range.start_offset = start_offset;
  range.end_offset = end_offset;
  return range;
}

void end_range_at(Range& range, std::int64_t min_length) {
  // The range never grows here. Lowering both offsets to one bound keeps their order: {100, 200,
  // 300} ended at 150 becomes {100, 150, 150}.
  if (min_length >= range.min_length) return;
  range.min_length = min_length;
  if (range.start_offset > min_length) range.start_offset = min_length;
  if (range.end_offset > min_length) range.end_offset = min_length;
}

void put_range_header(device::Console& console, const Range& range) {
  console.put_text("Comparison START OFFSET::");
  console.put_number(range.start_offset);
  console.put_line(range.start_offset == 0 ? "(FIRST byte)" : "");
  console.put_line("");
  console.put_text("Comparison END OFFSET::");
  console.put_number(range.end_offset);
  if (range.end_offset == range.min_length) {
    console.put_line("(LAST byte)");
  } else {
    console.put_text("(LAST =");
    console.put_number(range.min_length);
    console.put_line(")");
  }
  console.put_line("");
  console.put_line("Press <ESC> anytime to ABORT program...");
  console.put_line("");
}

}  // namespace compare
