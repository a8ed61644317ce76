#include "device/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "device/console.h"
#include "device/string_sink_test_support.h"

namespace device {
namespace {

class TerminalScreenTest : public testing::Test {
 protected:
  // What the terminal receives for text, from the cursor as it stands.
  std::string put(std::string_view text) {
    std::string out;
    screen.put(text, out);
    return out;
  }

  TerminalScreen screen{Column(1), GlyphSet::utf8};
};

TEST_F(TerminalScreenTest, FullLineWaitsForTheNextGlyphBeforeMovingOn) {
  EXPECT_EQ(put(std::string(80, 'x')), std::string(80, 'x'));
  EXPECT_EQ(screen.column(), Column(81));
  EXPECT_EQ(put("y"), "\r\ny");
  EXPECT_EQ(screen.column(), Column(2));
  // A glyph, not plain ASCII, waits the same way.
  screen.cursor_moved_to(Column(81));
  EXPECT_EQ(put("\x01"), "\r\n\u263A");
  EXPECT_EQ(screen.column(), Column(2));
}

// A name's characters: as they stand, by the cells they take; a wide one that would not
// fit in the row starts the next, as the terminal would start it there.
TEST_F(TerminalScreenTest, CharactersTakeTheirCellsAndWrapWhole) {
  struct Case {
    Column column;
    std::string bytes;
    std::int64_t cells;
    std::string sent;
    Column column_after;
  };
  const Case cases[] = {
      {Column(1), "\xC3\xA9", 1, "\xC3\xA9", Column(2)},
      {Column(79), "\xE6\x97\xA5", 2, "\xE6\x97\xA5", Column(81)},
      {Column(80), "\xE6\x97\xA5", 2, "\r\n\xE6\x97\xA5", Column(3)},
      {Column(81), "\xC3\xA9", 1, "\r\n\xC3\xA9", Column(2)},
      // A combining mark joins the character before it, even on a full line.
      {Column(81), "\xCC\x81", 0, "\xCC\x81", Column(81)},
  };
  for (const Case& c : cases) {
    screen.cursor_moved_to(c.column);
    std::string out;
    screen.put_character(c.bytes, c.cells, out);
    EXPECT_EQ(out, c.sent) << "at column " << c.column;
    EXPECT_EQ(screen.column(), c.column_after) << "at column " << c.column;
  }
}

TEST_F(TerminalScreenTest, FullLineAndLineEndLeaveNoEmptyRow) {
  std::string out = put(std::string(80, 'x'));
  screen.line_end(out);
  EXPECT_EQ(out, std::string(80, 'x') + "\r\n");
  EXPECT_EQ(screen.column(), Column(1));
}

TEST_F(TerminalScreenTest, LongTextRunsOnOverTheFollowingRows) {
  std::string out = put(std::string(200, 'x'));
  EXPECT_EQ(out,
            std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(40, 'x'));
  EXPECT_EQ(screen.column(), Column(41));
}

// The codes a DOS screen acts on (bell, tab, line and page codes, cursor moves) show as
// their glyphs here, like every other byte: a file name that holds one cannot move the
// cursor or clear the screen.
TEST_F(TerminalScreenTest, ByteCodesShowTheirGlyphs) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0, " "},        {1, "\u263A"},   {7, "\u2022"},   {8, "\u25D8"},   {9, "\u25CB"},
      {10, "\u25D9"},  {11, "\u2642"},  {12, "\u2640"},  {13, "\u266A"},  {26, "\u2192"},
      {27, "\u2190"},  {28, "\u221F"},  {29, "\u2194"},  {30, "\u25B2"},  {31, "\u25BC"},
      {127, "\u2302"}, {128, "\u00C7"}, {176, "\u2591"}, {219, "\u2588"}, {250, "\u00B7"},
      {254, "\u25A0"}, {255, " "},
  };
  for (auto [code, glyph] : cases) {
    screen.cursor_moved_to(Column(12));
    EXPECT_EQ(put(std::string(1, static_cast<char>(code))), glyph) << int(code);
    EXPECT_EQ(screen.column(), Column(13)) << int(code);
  }
}

TEST_F(TerminalScreenTest, NoByteReachesTheTerminalAsAControlOrEscape) {
  for (GlyphSet set : {GlyphSet::utf8, GlyphSet::ascii}) {
    TerminalScreen other(Column(1), set);
    for (int code = 0; code < 256; ++code) {
      std::string out;
      other.put(std::string(1, static_cast<char>(code)), out);
      EXPECT_EQ(other.column(), Column(2)) << code;
      other.cursor_moved_to(Column(1));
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
        bool c1 = static_cast<unsigned char>(out[i]) == 0xC2 &&
                  static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(out[i + 1]) < 0xA0;
        EXPECT_FALSE(c1) << code;
      }
    }
  }
}

TEST_F(TerminalScreenTest, BellSoundsWithoutMovingTheCursor) {
  screen.cursor_moved_to(Column(12));
  std::string out;
  screen.bell(out);
  EXPECT_EQ(out, "\a");
  EXPECT_EQ(screen.column(), Column(12));
}

TEST_F(TerminalScreenTest, ColumnOutsideTheLineIsKeptWithinIt) {
  const std::pair<Column, Column> cases[] = {{Column(0), Column(1)},
                                             {Column(-5), Column(1)},
                                             {Column(81), Column(81)},
                                             {Column(120), Column(81)}};
  for (auto [given, kept] : cases) {
    TerminalScreen started(given, GlyphSet::utf8);
    EXPECT_EQ(started.column(), kept) << given;
    screen.cursor_moved_to(given);
    EXPECT_EQ(screen.column(), kept) << given;
  }
}

TEST(TerminalConsoleTest, FitRuleUsesTheScreenColumnAndFlushReportsAnOpenLine) {
  bool line_open = false;
  TerminalScreen screen(Column(1), GlyphSet::utf8, [&](bool open) { line_open = open; });
  StringSink sink;
  Console console(sink, &screen);
  console.put_text(std::string(78, 'x'));
  console.put_number(123);
  console.flush();
  EXPECT_EQ(sink.bytes, std::string(78, 'x') + "\r\n 123 ");
  EXPECT_TRUE(line_open);
  console.put_line("");
  console.flush();
  EXPECT_FALSE(line_open);
}

TEST(TerminalConsoleTest, DifferenceLinePieceShowsTheMiddleDot) {
  TerminalScreen screen(Column(1), GlyphSet::utf8);
  StringSink sink;
  Console console(sink, &screen);
  console.put_text("\xFAHex ");
  console.flush();
  EXPECT_EQ(sink.bytes, "\u00B7Hex ");
  EXPECT_EQ(console.column(), Column(6));
}

// A line end inside a text (a file name may hold one) is a glyph on the screen, and the
// fit rule counts it as one column.
TEST(TerminalConsoleTest, LineEndInsideATextIsAGlyph) {
  TerminalScreen screen(Column(1), GlyphSet::utf8);
  StringSink sink;
  Console console(sink, &screen);
  console.put_text("a\r\nb");
  EXPECT_EQ(console.column(), Column(5));
  console.put_line("");
  console.flush();
  EXPECT_EQ(sink.bytes, "a\u266A\u25D9b\r\n");
}

}  // namespace
}  // namespace device
