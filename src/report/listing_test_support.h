// For the listing's unit tests and its fuzz target: one difference as they put it into a
// listing, its offset and the byte of each file there.
#pragma once

#include <cstdint>

namespace report {

struct Difference {
  std::int64_t offset;
  unsigned char x1;
  unsigned char x2;
};

}  // namespace report
