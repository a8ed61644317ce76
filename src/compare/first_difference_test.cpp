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

TEST(FirstEqualTest, FindsWhereARunOfDifferencesEndsAtEveryPosition) {
  // Every byte differs, by values that test each bit of a byte's difference: 0x80 and 0x01
  // among them, which a borrow or a carry between bytes would take for equal.
  std::string a(2100, '\0');
  std::string b(2100, '\0');
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<char>(i * 7);
    b[i] = static_cast<char>(a[i] ^ (1 << (i % 8)));
  }
  const auto* first = reinterpret_cast<const unsigned char*>(a.data());
  for (std::size_t size : {0, 1, 7, 8, 9, 31, 32, 33, 100, 1000, 2100}) {
    EXPECT_EQ(first_equal(first, reinterpret_cast<const unsigned char*>(b.data()), size), size);
    std::string c = b;
    auto* second = reinterpret_cast<unsigned char*>(c.data());
    if (size > 0) c[size - 1] = a[size - 1];  // a later equal byte must not win
    for (std::size_t at = 0; at < size; ++at) {
      char kept = c[at];
      c[at] = a[at];
      ASSERT_EQ(first_equal(first, second, size), at) << "size " << size;
      c[at] = kept;
    }
  }
}

TEST(FirstEqualTest, TellsEqualFromDifferingForEveryPairOfByteValues) {
  // Each value against each, at one place in a word whose other bytes all differ.
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      unsigned char a[8] = {1, 1, 1, 1, 1, 1, 1, 1};
      unsigned char b[8] = {2, 2, 2, 2, 2, 2, 2, 2};
      a[5] = static_cast<unsigned char>(x);
      b[5] = static_cast<unsigned char>(y);
      ASSERT_EQ(first_equal(a, b, 8), x == y ? 5u : 8u) << x << " against " << y;
    }
  }
}

}  // namespace
}  // namespace compare
