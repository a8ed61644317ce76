// Word-at-a-time searches over the bytes of two files side by side: how many differ, and
// where a run of differing or of equal bytes ends. What the scan and the views search with.
#pragma once

#include <cstdint>

namespace report {

// How many of the length bytes differ between a and b.
std::int64_t count_differing(const unsigned char* a, const unsigned char* b, std::int64_t length);

// The first index from `from` on where a and b differ; length when none does.
std::int64_t next_differing(const unsigned char* a, const unsigned char* b, std::int64_t from,
                            std::int64_t length);

// The first index from `from` on where a and b are equal: where a run of differing bytes
// ends; length when it goes on to the end.
std::int64_t next_equal(const unsigned char* a, const unsigned char* b, std::int64_t from,
                        std::int64_t length);

}  // namespace report
