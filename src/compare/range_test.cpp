/*
 * Checks the clamping and the header through tables of named cases, the name being printed when a
 * check fails. The clamping cases compare all three fields of the Range. The header cases build
 * their Range directly, without fix_range, and compare the exact bytes that reach a string sink.
 */
#include "compare/range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "device/string_sink_test_support.h"

namespace compare {
namespace {

// Offsets at the top of the type check that clamping compares values without adding to them, which
// could overflow.
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

// The inputs, then the Range expected from them; the cases fill the fields by position, so their
// order matters.
struct FixCase {
  const char* name;
  std::int64_t start, end, length1, length2;
  std::int64_t fixed_start, fixed_end, min_length;
};

TEST(FixRangeTest, ClampsStartAndEndToTheShorterFile) {
  const FixCase cases[] = {
      {"defaults over two files", 0, 100000000, 300, 500, 0, 300, 300},
      {"the second file is shorter", 0, 100000000, 500, 300, 0, 300, 300},
      {"inside both files", 10, 20, 300, 300, 10, 20, 300},
      {"negative start is 0", -1, 20, 300, 300, 0, 20, 300},
      {"end before start is start", 50, 10, 300, 300, 50, 50, 300},
      {"start past the end is the end", 400, 500, 300, 300, 300, 300, 300},
      {"start at the shorter length", 300, 100000000, 300, 500, 300, 300, 300},
      {"negative end", 0, -7, 300, 300, 0, 0, 300},
      {"empty file", 0, 100000000, 0, 300, 0, 0, 0},
      {"end at the length, one past the last byte", 0, 300, 300, 300, 0, 300, 300},
      {"largest offsets", largest - 5, largest, largest, largest, largest - 5, largest, largest},
  };
  for (const FixCase& c : cases) {
    Range range = fix_range(c.start, c.end, c.length1, c.length2);
    EXPECT_EQ(range.start_offset, c.fixed_start) << c.name;
    EXPECT_EQ(range.end_offset, c.fixed_end) << c.name;
    EXPECT_EQ(range.min_length, c.min_length) << c.name;
  }
}

// The range is given as start, end and min_length; the expected lines leave out their line ends.
struct HeaderCase {
  const char* name;
  Range range;
  std::string start_line;
  std::string end_line;
};

TEST(RangeHeaderTest, ShowsBothEndsAndTheEscHintInSixLines) {
  const HeaderCase cases[] = {
      {"whole files",
       {0, 300, 300},
       "Comparison START OFFSET:: 0 (FIRST byte)",
       "Comparison END OFFSET:: 300 (LAST byte)"},
      {"a later start and an earlier end",
       {100, 200, 300},
       "Comparison START OFFSET:: 100 ",
       "Comparison END OFFSET:: 200 (LAST = 300 )"},
      {"empty files",
       {0, 0, 0},
       "Comparison START OFFSET:: 0 (FIRST byte)",
       "Comparison END OFFSET:: 0 (LAST byte)"},
  };
  for (const HeaderCase& c : cases) {
    device::StringSink sink;
    device::Console console(sink);
    put_range_header(console, c.range);
    // Three lines of text, each followed by an empty one, make six.
    EXPECT_EQ(console.lines_put(), 6) << c.name;
    console.flush();
    // The spaces around each number come from put_number, as the texts put beside it have none.
    EXPECT_EQ(sink.bytes, c.start_line + "\r\n\r\n" + c.end_line +
                              "\r\n\r\nPress <ESC> anytime to ABORT program...\r\n\r\n")
        << c.name;
  }
}

}  // namespace
}  // namespace compare
