// The differences of a run for scripts, handed to the listing of its format.
#pragma once

#include <cstdint>

#include "compare/range.h"
#include "compare/scan.h"
#include "report/listing.h"

namespace compare {

// Every difference goes to the listing but the one at the offset one past the shorter
// file's end, where that file has no byte: the end of file is told apart.
class ListedFindings final : public Findings {
 public:
  ListedFindings(report::Listing& listing, std::int64_t unlisted_offset)
      : listing_(listing), unlisted_offset_(unlisted_offset) {}
  report::Flow difference(std::int64_t offset, unsigned char x1, unsigned char x2) override {
    if (offset == unlisted_offset_) return report::Flow::go_on;
    listing_.put_difference(offset, x1, x2);
    count_one();
    return report::Flow::go_on;
  }

 private:
  report::Listing& listing_;
  std::int64_t unlisted_offset_;
};

// Where the shorter of two files of different lengths ends, when the range reaches that
// offset; -1 otherwise (equal lengths, or a range that ends before it).
inline std::int64_t end_of_file_in_range(const Range& range, std::int64_t file1_length,
                                         std::int64_t file2_length) {
  if (file1_length == file2_length || range.end_offset < range.min_length) return -1;
  return range.min_length;
}

}  // namespace compare
