#include "report/byte_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace report {
namespace {

// Held against a byte-by-byte reading of the same buffers, at every start and length, on
// patterns that put differences at each place within a word and bytes with the high bit.
TEST(ByteRunsTest, AgreeWithAByteByByteReading) {
  // A fixed sequence of pseudo-random numbers, the same in every run.
  std::uint32_t state = 7;
  auto random = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<unsigned char> a(70);
    std::vector<unsigned char> b(70);
    for (std::size_t i = 0; i < a.size(); ++i) {
      a[i] = static_cast<unsigned char>(random());
      // Some rounds nearly equal, some nearly all different, some half and half.
      b[i] = static_cast<int>(random() % 4) < round % 5
                 ? static_cast<unsigned char>(a[i] ^ (1u << (random() % 8)))
                 : a[i];
    }
    for (std::int64_t length = 0; length <= 70; length += 1 + round % 3) {
      std::int64_t differing = 0;
      for (std::int64_t i = 0; i < length; ++i)
        differing += a[i] != b[i];
      EXPECT_EQ(count_differing(a.data(), b.data(), length), differing) << round << " " << length;
      for (std::int64_t from = 0; from <= length; ++from) {
        std::int64_t d = from;
        while (d < length && a[d] == b[d])
          ++d;
        std::int64_t e = from;
        while (e < length && a[e] != b[e])
          ++e;
        ASSERT_EQ(next_differing(a.data(), b.data(), from, length), d) << round << " " << from;
        ASSERT_EQ(next_equal(a.data(), b.data(), from, length), e) << round << " " << from;
      }
    }
  }
}

TEST(ByteRunsTest, BytesThatDifferOnlyInTheirHighBitOrLowBitCount) {
  const unsigned char a[] = {0x80, 0x00, 0x01, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x10};
  const unsigned char b[] = {0x00, 0x80, 0x00, 0x7F, 0xFE, 0x00, 0x00, 0x01, 0x10};
  EXPECT_EQ(count_differing(a, b, 9), 5);
  EXPECT_EQ(next_equal(a, b, 0, 9), 3);
  EXPECT_EQ(next_differing(a, b, 3, 9), 4);
  EXPECT_EQ(next_differing(a, b, 5, 9), 7);
  EXPECT_EQ(next_equal(a, b, 7, 9), 8);
}

}  // namespace
}  // namespace report
