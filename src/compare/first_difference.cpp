#include "compare/first_difference.h"

#include <cstdint>

#include "report/byte_runs.h"

namespace compare {

// The search is the views' own, so that a scan and a map find the same bytes as fast.
std::size_t first_equal(const unsigned char* a, const unsigned char* b, std::size_t size) {
  return static_cast<std::size_t>(report::next_equal(a, b, 0, static_cast<std::int64_t>(size)));
}

std::size_t first_difference(const unsigned char* a, const unsigned char* b, std::size_t size) {
  return static_cast<std::size_t>(report::next_differing(a, b, 0, static_cast<std::int64_t>(size)));
}

}  // namespace compare
