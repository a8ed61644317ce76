/*
 * Checks the terminal screen by the exact bytes it appends and by the position it keeps. The
 * fixture feeds text from a chosen cursor position and hands back only the bytes of that call, and
 * the column is read directly. The row has no accessor, so row_of() finds it by sending cursor
 * codes to the screen under test; those go to strings of its own and leave the position as it was.
 * The last two tests put a console in front of the screen and look at what reaches a sink.
 */
#include "report/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "report/console.h"
#include "report/screen_codes.h"
#include "report/string_sink_test_support.h"

namespace report {
namespace {

constexpr std::int64_t area = 24;

// The cursor's row as the terminal learns it: code 30 moves it up a row, when there is
// one, with the row in the escape it sends, and code 31 moves it back. The column stays.
std::int64_t row_of(TerminalScreen& screen) {
  std::string up;
  screen.put("\x1e", up);
  if (up.empty()) return 1;
  std::string down;
  screen.put("\x1f", down);
  EXPECT_EQ(up.rfind("\x1b[", 0), 0u) << up;
  // From row 5, column 1 the escape is ESC [4;1H: past its first two characters stoll reads 4 and
  // stops at the semicolon, and one more gives 5.
  return std::stoll(up.substr(2)) + 1;
}

class TerminalScreenTest : public testing::Test {
 protected:
  // What the terminal receives for text, from the cursor as it stands.
  std::string put(std::string_view text) {
    std::string out;
    screen.put(text, out);
    return out;
  }
  void start_at(std::int64_t row, std::int64_t column) { screen.cursor_moved_to(row, column); }

  // Row 5 of 24 has rows above and below it, so a move either way shows unless a test starts
  // elsewhere.
  TerminalScreen screen{area, 5, 1, GlyphSet::utf8};
};

TEST_F(TerminalScreenTest, FullLineWaitsForTheNextGlyphBeforeMovingOn) {
  EXPECT_EQ(put(std::string(80, 'x')), std::string(80, 'x'));
  // 81 is one past the last column: the line is full but not yet broken. The line end comes only
  // with the y.
  EXPECT_EQ(screen.column(), 81);
  EXPECT_EQ(row_of(screen), 5);
  EXPECT_EQ(put("y"), "\r\ny");
  EXPECT_EQ(row_of(screen), 6);
  EXPECT_EQ(screen.column(), 2);
}

TEST_F(TerminalScreenTest, FullLineAndLineEndLeaveNoEmptyRow) {
  std::string out = put(std::string(80, 'x'));
  screen.line_end(out);
  // One line end, not two: a break sent with the 80th glyph would have left an empty row here.
  EXPECT_EQ(out, std::string(80, 'x') + "\r\n");
  EXPECT_EQ(row_of(screen), 6);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(TerminalScreenTest, LongTextRunsOnOverTheFollowingRows) {
  std::string out = put(std::string(200, 'x'));
  EXPECT_EQ(out,
            std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(40, 'x'));
  // 200 is 80 + 80 + 40, so two line ends take row 5 to 7 and the next free column is 41.
  EXPECT_EQ(row_of(screen), 7);
  EXPECT_EQ(screen.column(), 41);
}

TEST_F(TerminalScreenTest, LineEndOnTheBottomRowScrollsAndStaysThere) {
  start_at(area, 10);
  std::string out;
  screen.line_end(out);
  EXPECT_EQ(out, "\r\n");
  // The line feed is still sent, and the terminal scrolls; the row kept must not go on to 25.
  EXPECT_EQ(row_of(screen), area);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(TerminalScreenTest, ByteCodesShowTheirGlyphs) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0, " "},        {1, "\u263A"},   {8, "\u25D8"},   {26, "\u2192"},
      {27, "\u2190"},  {127, "\u2302"}, {128, "\u00C7"}, {176, "\u2591"},
      {219, "\u2588"}, {250, "\u00B7"}, {254, "\u25A0"}, {255, " "},
  };
  for (auto [code, glyph] : cases) {
    start_at(5, 1);
    EXPECT_EQ(put(std::string(1, static_cast<char>(code))), glyph) << int(code);
    // One column for each code, though most of these glyphs take two or three bytes in UTF-8.
    EXPECT_EQ(screen.column(), 2) << int(code);
  }
}

TEST_F(TerminalScreenTest, NoShownByteReachesTheTerminalAsAControlOrEscape) {
  for (GlyphSet set : {GlyphSet::utf8, GlyphSet::ascii}) {
    TerminalScreen other(area, 5, 1, set);
    for (int code = 0; code < 256; ++code) {
      // The codes that act do send controls or escapes, so the rule is not for them.
      if (acted_on(static_cast<unsigned char>(code))) continue;
      std::string out;
      other.put(std::string(1, static_cast<char>(code)), out);
      // Back to column 1 after each code. Otherwise the line would fill after 80 glyphs and the
      // next one would bring a line end, whose control bytes fail the check below.
      other.cursor_moved_to(5, 1);
      ASSERT_FALSE(out.empty()) << code;
      for (unsigned char c : out) {
        EXPECT_GE(c, 32) << code;
        EXPECT_NE(c, 127) << code;
        // Plain ASCII throughout for terminals without UTF-8.
        if (set == GlyphSet::ascii) {
          EXPECT_LT(c, 127) << code;
        }
      }
      // C1 controls (U+0080 to U+009F) would act on some terminals.
      for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        // In UTF-8 these controls are 0xC2 followed by 0x80 to 0x9F; U+009B, for one, is C2 9B.
        // The same lead byte with 0xA0 or more is a shown character.
        bool c1 = static_cast<unsigned char>(out[i]) == 0xC2 &&
                  static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(out[i + 1]) < 0xA0;
        EXPECT_FALSE(c1) << code;
      }
    }
  }
}

TEST_F(TerminalScreenTest, TabWritesSpacesToTheNextStop) {
  struct Case {
    std::int64_t from;
    std::size_t spaces;
    std::int64_t to;
  };
  // Stops are at 1, 9, 17 and so on up to 73, and then 81, the full line. A tab on a stop goes to
  // the next one, never nowhere.
  const Case cases[] = {{1, 8, 9}, {5, 4, 9}, {8, 1, 9}, {9, 8, 17}, {73, 8, 81}, {80, 1, 81}};
  for (const Case& c : cases) {
    start_at(5, c.from);
    EXPECT_EQ(put("\t"), std::string(c.spaces, ' ')) << c.from;
    EXPECT_EQ(screen.column(), c.to) << c.from;
  }
  // From a full line the first space breaks the line, and the tab then runs its eight columns on
  // the new row.
  start_at(5, 81);
  EXPECT_EQ(put("\t"), "\r\n" + std::string(8, ' '));
  EXPECT_EQ(row_of(screen), 6);
  EXPECT_EQ(screen.column(), 9);
}

TEST_F(TerminalScreenTest, CursorMovesKeepToTheOutputArea) {
  struct Case {
    char code;
    std::int64_t row, column;
    std::int64_t to_row, to_column;
  };
  // Columns 80 and 81 both go right to the next row's start, while left from 81 lands on 80. At
  // the corners and edges of the area the code is dropped.
  const Case cases[] = {
      {28, 5, 10, 5, 11}, {28, 5, 80, 6, 1},  {28, 5, 81, 6, 1},  {28, area, 80, area, 80},
      {29, 5, 10, 5, 9},  {29, 5, 1, 4, 80},  {29, 1, 1, 1, 1},   {29, 5, 81, 5, 80},
      {30, 5, 10, 4, 10}, {30, 1, 10, 1, 10}, {31, 5, 10, 6, 10}, {31, area, 10, area, 10},
      {11, 7, 30, 1, 1},
  };
  for (const Case& c : cases) {
    start_at(c.row, c.column);
    // Taken before row_of() is called, which sends codes of its own to the screen.
    std::string out = put(std::string(1, c.code));
    EXPECT_EQ(row_of(screen), c.to_row) << int(c.code) << " from " << c.row << "," << c.column;
    EXPECT_EQ(screen.column(), c.to_column) << int(c.code) << " from " << c.row << "," << c.column;
    bool moved = c.to_row != c.row || c.to_column != c.column;
    // A move that cannot be made sends nothing at all. No case ends on column 81, which the escape
    // would give as 80.
    std::string expected =
        moved ? "\x1b[" + std::to_string(c.to_row) + ";" + std::to_string(c.to_column) + "H" : "";
    EXPECT_EQ(out, expected) << int(c.code) << " from " << c.row << "," << c.column;
  }
}

TEST_F(TerminalScreenTest, FormFeedClearsTheOutputAreaOnly) {
  TerminalScreen small(3, 2, 7, GlyphSet::utf8);
  std::string out;
  small.put("\f", out);
  // Each of the three rows is erased by name and row 4 is not touched; then the cursor goes home.
  EXPECT_EQ(out, "\x1b[1H\x1b[2K\x1b[2H\x1b[2K\x1b[3H\x1b[2K\x1b[1;1H");
  EXPECT_EQ(row_of(small), 1);
  EXPECT_EQ(small.column(), 1);
}

TEST_F(TerminalScreenTest, BellSoundsWithoutMovingTheCursor) {
  start_at(5, 12);
  EXPECT_EQ(put("\a"), "\a");
  EXPECT_EQ(screen.column(), 12);
  std::string out;
  screen.bell(out);
  EXPECT_EQ(out, "\a");
  EXPECT_EQ(screen.column(), 12);
}

TEST_F(TerminalScreenTest, StartOutsideTheAreaIsKeptWithinIt) {
  TerminalScreen below(area, 25, 120, GlyphSet::utf8);
  EXPECT_EQ(row_of(below), area);
  // 120 becomes 81, not 80: the line is taken as full, and the next glyph starts a new row.
  EXPECT_EQ(below.column(), 81);
}

TEST_F(TerminalScreenTest, SmallerAreaAfterAResizeKeepsTheCursorInIt) {
  start_at(20, 7);
  screen.area_changed(10);
  EXPECT_EQ(row_of(screen), 10);
  std::string out;
  screen.line_end(out);
  EXPECT_EQ(row_of(screen), 10);
  // Row 10 is the bottom row now, so code 31 has nowhere to go and sends nothing.
  EXPECT_EQ(put("\x1f"), "");
}

TEST(TerminalConsoleTest, FitRuleUsesTheScreenColumnAndFlushReportsAnOpenLine) {
  bool line_open = false;
  TerminalScreen screen(area, 1, 1, GlyphSet::utf8, [&](bool open) { line_open = open; });
  StringSink sink;
  Console console(sink, &screen);
  console.put_text(std::string(78, 'x'));
  console.put_number(123);
  console.flush();
  // 78 glyphs leave two columns, too few for the number with its spaces, so it moves whole to a
  // new row.
  EXPECT_EQ(sink.bytes, std::string(78, 'x') + "\r\n 123 ");
  EXPECT_TRUE(line_open);
  // The empty line ends the open one: the column is 1 again, and the next flush reports it closed.
  console.put_line("");
  console.flush();
  EXPECT_FALSE(line_open);
}

TEST(TerminalConsoleTest, DifferenceLinePieceShowsTheMiddleDot) {
  TerminalScreen screen(area, 1, 1, GlyphSet::utf8);
  StringSink sink;
  Console console(sink, &screen);
  // The escape ends at FA because H is no hex digit. Byte 250 is above 127, so it also tests the
  // table lookup where char is signed.
  console.put_text("\xFAHex ");
  console.flush();
  EXPECT_EQ(sink.bytes, "\u00B7Hex ");
  // Five glyphs from column 1 give 6, though the dot alone takes two bytes.
  EXPECT_EQ(console.column(), 6);
}

}  // namespace
}  // namespace report
