/*
 * Runs a table of code points through unsafe_to_show and compares each answer with the one beside
 * it.
 */
#include "platform/unsafe_characters.h"

#include <gtest/gtest.h>

#include <utility>

namespace platform {
namespace {

// Each stretch of unsafe characters with the characters just outside it.
TEST(UnsafeCharactersTest, ControlsAndFormatCharactersButNotTheirNeighbours) {
  // A bound moved by one flips a row here: c > 0x7F would let 0x7F through.
  const std::pair<char32_t, bool> cases[] = {
      {0x00, true},    {0x1B, true},    {0x1F, true},    {0x20, false},   {0x7E, false},
      {0x7F, true},    {0x80, true},    {0x9B, true},    {0x9F, true},    {0xA0, false},
      {0x061B, false}, {0x061C, true},  {0x061D, false}, {0x200A, false}, {0x200B, true},
      {0x200D, true},  {0x200F, true},  {0x2010, false}, {0x2029, false}, {0x202A, true},
      {0x202E, true},  {0x202F, false}, {0x2065, false}, {0x2066, true},  {0x2069, true},
      {0x206A, false}, {0xFEFE, false}, {0xFEFF, true},  {0xFF00, false}, {0x1F600, false},
  };
  // C++20 streams refuse a char32_t, so the cast prints the code point as a hexadecimal number.
  for (const auto& [c, unsafe] : cases)
    EXPECT_EQ(unsafe_to_show(c), unsafe) << std::hex << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace platform
