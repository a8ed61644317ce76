// Where two blocks of bytes first differ, found a word at a time.
#pragma once

#include <cstddef>

namespace compare {

// The index of the first byte at which a and b differ, or size when they are equal.
std::size_t first_difference(const unsigned char* a, const unsigned char* b, std::size_t size);

}  // namespace compare
