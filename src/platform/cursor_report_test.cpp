#include "platform/cursor_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

struct ReportCase {
  const char* name;
  std::string bytes;
  std::optional<CursorPosition> found;
  std::string left;  // the bytes after the cut; unchanged when nothing is found
};

const ReportCase report_cases[] = {
    {"ReportAlone", "\x1b[12;40R", CursorPosition{Row(12), Column(40)}, ""},
    {"TypedBytesAroundIt", "ab\x1b[3;7Rcd", CursorPosition{Row(3), Column(7)}, "abcd"},
    {"ArrowKeyBeforeIt", "\x1b[A\x1b[5;1R", CursorPosition{Row(5), Column(1)}, "\x1b[A"},
    {"LoneEscapeBeforeIt", "\x1b\x1b[1;2R", CursorPosition{Row(1), Column(2)}, "\x1b"},
    {"OnlyTheFirstOfTwo", "\x1b[1;2R\x1b[3;4R", CursorPosition{Row(1), Column(2)}, "\x1b[3;4R"},
    {"NotYetComplete", "\x1b[12;4", std::nullopt, "\x1b[12;4"},
    {"NoColumn", "\x1b[12R", std::nullopt, "\x1b[12R"},
    {"EmptyRow", "\x1b[;5R", std::nullopt, "\x1b[;5R"},
    {"KeyWithModifier", "\x1b[1;5P", std::nullopt, "\x1b[1;5P"},
    {"SevenDigitRow", "\x1b[1234567;1R", std::nullopt, "\x1b[1234567;1R"},
    {"NoEscape", "[12;40R", std::nullopt, "[12;40R"},
};

class CursorReport : public testing::TestWithParam<ReportCase> {};

TEST_P(CursorReport, IsCutOutOfTheBytesAroundIt) {
  const ReportCase& c = GetParam();
  std::string bytes = c.bytes;
  std::optional<CursorPosition> found = cut_cursor_report(bytes);
  ASSERT_EQ(found.has_value(), c.found.has_value());
  if (found) {
    EXPECT_EQ(found->row, c.found->row);
    EXPECT_EQ(found->column, c.found->column);
  }
  EXPECT_EQ(bytes, c.left);
}

INSTANTIATE_TEST_SUITE_P(Bytes, CursorReport, testing::ValuesIn(report_cases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace platform
