#include "compare/first_difference.h"

#include <gtest/gtest.h>

#include <string>

namespace compare {
namespace {

TEST(FirstDifferenceTest, FindsTheFirstDifferingByteAtEveryPosition) {
  const std::string a(10000, 'q');
  const auto* first = reinterpret_cast<const unsigned char*>(a.data());
  for (std::size_t size : {0, 1, 7, 8, 31, 32, 33, 100, 1000, 1023, 1024, 1025, 2100, 10000}) {
    EXPECT_EQ(first_difference(first, first, size), size);
    std::string b = a;
    auto* second = reinterpret_cast<unsigned char*>(b.data());
    if (size > 0) b[size - 1] = 'r';  // a later difference must not win
    for (std::size_t at = 0; at < size; ++at) {
      char kept = b[at];
      b[at] = 'r';
      ASSERT_EQ(first_difference(first, second, size), at) << "size " << size;
      b[at] = kept;
    }
  }
}

}  // namespace
}  // namespace compare
