// Where two blocks of bytes first differ, and where a run of differing bytes ends, found a
// word at a time.
#pragma once

#include <cstddef>

namespace compare {

// The index of the first byte at which a and b differ, or size when they are equal.
std::size_t first_difference(const unsigned char* a, const unsigned char* b, std::size_t size);

// The index of the first byte at which a and b are equal, or size when they differ at every
// byte: where a run of differences that starts at a ends.
std::size_t first_equal(const unsigned char* a, const unsigned char* b, std::size_t size);

}  // namespace compare
