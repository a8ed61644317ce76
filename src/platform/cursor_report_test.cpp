/*
 * Checks the cursor report code with two tables of cases, each run through one parameterised test.
 * The first table cuts a report out of surrounding bytes and compares what is left; the second
 * reads the grammar at the start of the bytes and compares the kind of match. A new case needs
 * only a new row in its table.
 */
#include "platform/cursor_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

struct ReportCase {
  // Becomes part of the test's name, so it must be unique in its table and made of letters and
  // digits.
  const char* name;
  std::string bytes;
  std::optional<CursorPosition> found;
  std::string left;  // the bytes after the cut; unchanged when nothing is found
};

// The rows pair each report with what may stand around it. In LoneEscapeBeforeIt the first ESC is
// followed by another, which matches nothing, so the search goes on to the second and leaves the
// first in place.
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
  // An ASSERT, not an EXPECT: it ends the test on a mismatch, so c.found holds a value wherever it
  // is read below.
  ASSERT_EQ(found.has_value(), c.found.has_value());
  if (found) {
    EXPECT_EQ(found->row, c.found->row);
    EXPECT_EQ(found->column, c.found->column);
  }
  // Compared for failed searches as well: these must leave the bytes as they were.
  EXPECT_EQ(bytes, c.left);
}

INSTANTIATE_TEST_SUITE_P(Bytes, CursorReport, testing::ValuesIn(report_cases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                           return std::string(info.param.name);
                         });

// The grammar read from the start of bytes: how much more may still make a report.
struct MatchCase {
  const char* name;
  std::string bytes;
  CursorReportMatch::Kind kind;
  std::size_t length;  // whole: the bytes the report takes
  CursorPosition position;
};

using Kind = CursorReportMatch::Kind;

// The incomplete rows grow one report piece by piece; six row digits still count, as a semicolon
// may follow, while a seventh gives none. A \x escape takes in every hex digit after it, so ESC
// followed by a digit or a letter from a to f would need the literal split in two.
const MatchCase match_cases[] = {
    {"EscapeAlone", "\x1b", Kind::incomplete, 0, {}},
    {"EscapeBracket", "\x1b[", Kind::incomplete, 0, {}},
    {"RowDigits", "\x1b[12", Kind::incomplete, 0, {}},
    {"RowAndSemicolon", "\x1b[12;", Kind::incomplete, 0, {}},
    {"ColumnDigits", "\x1b[12;4", Kind::incomplete, 0, {}},
    {"SixDigitRowGoingOn", "\x1b[123456", Kind::incomplete, 0, {}},
    {"Whole", "\x1b[12;40R", Kind::whole, 8, {Row(12), Column(40)}},
    {"WholeWithKeysAfterIt", "\x1b[1;2Rab", Kind::whole, 6, {Row(1), Column(2)}},
    {"SixDigitsEach", "\x1b[999999;999999R", Kind::whole, 16, {Row(999999), Column(999999)}},
    {"LeadingZeros", "\x1b[007;010R", Kind::whole, 10, {Row(7), Column(10)}},
    {"NotEscape", "a\x1b[1;2R", Kind::none, 0, {}},
    {"Empty", "", Kind::none, 0, {}},
    {"ArrowKey", "\x1b[A", Kind::none, 0, {}},
    {"AltLetter", "\x1bx", Kind::none, 0, {}},
    {"Ss3Key", "\x1bOP", Kind::none, 0, {}},
    {"NoRowDigits", "\x1b[;5R", Kind::none, 0, {}},
    {"NoColumnDigits", "\x1b[5;R", Kind::none, 0, {}},
    {"KeyWithModifier", "\x1b[1;5P", Kind::none, 0, {}},
    {"RowOnlyThenR", "\x1b[12R", Kind::none, 0, {}},
    {"SevenDigitRow", "\x1b[1234567;1R", Kind::none, 0, {}},
    {"SevenDigitColumn", "\x1b[1;1234567R", Kind::none, 0, {}},
};

class CursorReportGrammar : public testing::TestWithParam<MatchCase> {};

TEST_P(CursorReportGrammar, TellsWholeIncompleteOrNone) {
  const MatchCase& c = GetParam();
  CursorReportMatch match = match_cursor_report(c.bytes);
  EXPECT_EQ(match.kind, c.kind);
  // Length and position are compared for a whole match only, the one kind that gives them a
  // meaning.
  if (c.kind == Kind::whole) {
    EXPECT_EQ(match.length, c.length);
    EXPECT_EQ(match.position.row, c.position.row);
    EXPECT_EQ(match.position.column, c.position.column);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, CursorReportGrammar, testing::ValuesIn(match_cases),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace platform
