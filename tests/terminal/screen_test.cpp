// The text screen on a terminal: glyphs, the 80-column line, the output area and its
// scrolling, and what the terminal is left with afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

class ScreenAtSize : public ::testing::TestWithParam<ScreenSize> {};

std::string size_param_name(const ::testing::TestParamInfo<ScreenSize>& info) {
  return size_name(info.param);
}

// The whole screen holds only the terminal's default colours and attributes.
::testing::AssertionResult all_cells_default(const PtySession& session) {
  for (int row = 0; row < session.rows(); ++row) {
    for (int col = 0; col < session.cols(); ++col) {
      if (!session.cell_has_default_colours(row, col)) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << col << " has other colours\n"
               << session.screen_dump();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------
// Glyphs of the character fields.

struct GlyphCase {
  int value;
  std::string glyph;  // as the screen shows it; blank cells read as a space
};

std::ostream& operator<<(std::ostream& out, const GlyphCase& c) {
  return out << "byte " << c.value;
}

const std::vector<GlyphCase> glyph_cases = {
    {1, "\u263A"},   {8, "\u25D8"},   {26, "\u2192"}, {27, "\u2190"}, {127, "\u2302"},
    {176, "\u2591"}, {250, "\u00B7"}, {255, " "},     {0, " "},
};

class GlyphOnScreen : public ::testing::TestWithParam<std::tuple<ScreenSize, GlyphCase>> {};

TEST_P(GlyphOnScreen, CharacterFieldShowsCodePage437Glyph) {
  auto [size, c] = GetParam();
  TempDir directory;
  directory.make_file("a.bin", std::string(1, static_cast<char>(c.value)));
  directory.make_file("b.bin", "A");
  PtySession session(size.rows, size.cols);
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> written = run_header_rows("a.bin", "b.bin", 1);
  written.push_back(difference_row(0, c.value, 'A', c.glyph, "A"));
  EXPECT_TRUE(screen_is(session, scrolled_screen(size.rows, {}, written)));
  // The glyph takes exactly one cell: the separator and file 2's glyph stay in place.
  EXPECT_EQ(session.cell_char(14, 76), U'A') << session.screen_dump();
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{15, 0})) << session.screen_dump();
  EXPECT_TRUE(all_cells_default(session));
  EXPECT_TRUE(session.bells().empty());
  EXPECT_EQ(session.title_changes(), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminalScreen, GlyphOnScreen,
                         ::testing::Combine(::testing::Values(standard_size, wide_size),
                                            ::testing::ValuesIn(glyph_cases)),
                         [](const ::testing::TestParamInfo<GlyphOnScreen::ParamType>& info) {
                           return size_name(std::get<0>(info.param)) + "_byte" +
                                  std::to_string(std::get<1>(info.param).value);
                         });

// ---------------------------------------------------------------------------------------
// File content and names are shown, never obeyed.

// What the character field shows for the bytes used below: ESC as its arrow glyph, the
// bell as a space (the difference line blanks it), plain ASCII as itself.
std::string shown_as(unsigned char byte) {
  if (byte == 27) return "\u2190";
  if (byte == 7) return " ";
  return std::string(1, static_cast<char>(byte));
}

TEST_P(ScreenAtSize, EscapeSequencesInFileAreShownNotObeyed) {
  ScreenSize size = GetParam();
  // Retitle, red text, clear screen, cursor home, alternate screen, bell.
  const std::string hostile = "\x1b]0;PWNED\x07\x1b[31m\x1b[2J\x1b[H\x1b[?1049h\x07";
  const std::string other(hostile.size(), 'Z');
  TempDir directory;
  directory.make_file("a.bin", hostile);
  directory.make_file("b.bin", other);
  PtySession session(size.rows, size.cols);
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> written =
      run_header_rows("a.bin", "b.bin", static_cast<long>(hostile.size()));
  for (std::size_t offset = 0; offset < hostile.size(); ++offset) {
    auto byte = static_cast<unsigned char>(hostile[offset]);
    written.push_back(difference_row(static_cast<long>(offset), byte, 'Z', shown_as(byte), "Z"));
  }
  EXPECT_TRUE(screen_is(session, scrolled_screen(size.rows, {}, written)));
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{size.rows - 2, 0})) << session.screen_dump();
  EXPECT_EQ(session.title_changes(), 0);
  EXPECT_FALSE(session.alternate_screen());
  EXPECT_TRUE(session.bells().empty()) << "a byte 7 in a file rang the bell";
  EXPECT_TRUE(all_cells_default(session));
}

// ---------------------------------------------------------------------------------------
// The 80-column line, also on wider terminals.

TEST_P(ScreenAtSize, LinesOfEightyAndEightyOneCharactersBreakAtColumnEighty) {
  ScreenSize size = GetParam();
  // Offsets 300000000 and 300000001 make lines of exactly 80 characters; 1000000000 one of
  // 81, whose last piece (file 2's character) goes to a row of its own.
  const std::int64_t length = 1000000002;
  TempDir directory;
  directory.make_sparse("a.bin", length);
  directory.make_sparse("b.bin", length);
  for (std::int64_t offset : {300000000, 300000001, 1000000000}) {
    directory.write_at("a.bin", offset, "A");
    directory.write_at("b.bin", offset, "B");
  }
  PtySession session(size.rows, size.cols);
  session.start(DUOSCAN_BINARY,
                in_directory(directory, {"a.bin", "b.bin", "/S:300000000", "/E:1000000001"}));
  ASSERT_EQ(session.wait_for_exit(60s), 0) << session.screen_dump();

  const std::string tail = "    Dec  65 <>  66    Hex 41 <> 42    Char A <> B";
  const std::string line1 = "OFFSET::%300000000\u00B7Hex 11E1A300" + tail;
  const std::string line2 = "OFFSET::%300000001\u00B7Hex 11E1A301" + tail;
  const std::string line3 = "OFFSET::%1000000000\u00B7Hex 3B9ACA00" + tail;
  EXPECT_EQ(session.row_text(14), line1) << session.screen_dump();
  EXPECT_EQ(session.row_text(15), line2) << session.screen_dump();
  // The row ends in the blank before file 2's character, which the row text leaves out.
  EXPECT_EQ(session.row_text(16), line3.substr(0, line3.size() - 2)) << session.screen_dump();
  EXPECT_EQ(session.row_text(17), "B") << session.screen_dump();
  EXPECT_EQ(session.row_text(18), "") << session.screen_dump();
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{18, 0})) << session.screen_dump();
}

TEST_P(ScreenAtSize, PieceLongerThanLineContinuesAtColumnOneOfNextRow) {
  ScreenSize size = GetParam();
  const std::string long_name = repeated('n', 100);
  TempDir directory;
  directory.make_file(long_name, "A");
  directory.make_file("b.bin", "B");
  PtySession session(size.rows, size.cols);
  session.start(DUOSCAN_BINARY, in_directory(directory, {long_name, "b.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  // The name does not fit after "Now Comparing... '": it starts a row, fills 80 columns
  // and runs on into the next row, where the rest of the line follows it.
  std::vector<std::string> written = banner_rows;
  std::vector<std::string> rest = {
      "Page Length = NON-STOP",
      "",
      "Now Comparing... '",
      repeated('n', 80),
      repeated('n', 20) + "' <vs> 'b.bin'",
      "",
      "Comparison START OFFSET:: 0 (FIRST byte)",
      "",
      "Comparison END OFFSET:: 1 (LAST byte)",
      "",
      "Press <ESC> anytime to ABORT program...",
      "",
      a_against_b_line(0),
  };
  written.insert(written.end(), rest.begin(), rest.end());
  EXPECT_TRUE(screen_is(session, scrolled_screen(size.rows, {}, written)));
}

// ---------------------------------------------------------------------------------------
// The output area: every row but the last.

TEST_P(ScreenAtSize, OutputScrollsWithinAllRowsButTheLast) {
  ScreenSize size = GetParam();
  const int differences = 40;  // with the header, more lines than the output area holds
  TempDir directory;
  directory.make_file("a.bin", repeated('A', differences));
  directory.make_file("b.bin", repeated('B', differences));
  PtySession session(size.rows, size.cols);
  // Something already shown on the last row must stay there: the program never writes it
  // and its scrolling leaves it alone.
  session.feed_terminal("\x1b[" + std::to_string(size.rows) + ";1HSTATUS LINE\x1b[1;1H");
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> written = run_header_rows("a.bin", "b.bin", differences);
  for (int offset = 0; offset < differences; ++offset)
    written.push_back(a_against_b_line(offset));
  EXPECT_TRUE(screen_is(session, scrolled_screen(size.rows, {}, written, "STATUS LINE")));
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{size.rows - 2, 0})) << session.screen_dump();
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

TEST_P(ScreenAtSize, StartOnLastRowScrollsOutputAreaUpFirst) {
  ScreenSize size = GetParam();
  // A shell that has filled the screen: its lines on every row but the last, the cursor on
  // the last row.
  std::vector<std::string> before;
  std::string shell = "\x1b[1;1H";
  for (int i = 1; i < size.rows; ++i) {
    before.push_back("shell line " + std::to_string(i));
    shell += before.back() + "\r\n";
  }
  PtySession session(size.rows, size.cols);
  session.feed_terminal(shell);
  ASSERT_EQ(session.cursor(), (ZeroBasedCursor{size.rows - 1, 0}));
  session.start(DUOSCAN_BINARY, {});
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> written = banner_rows;
  written.insert(written.end(), usage_rows.begin(), usage_rows.end());
  EXPECT_TRUE(screen_is(session, scrolled_screen(size.rows, before, written)));
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{size.rows - 2, 0})) << session.screen_dump();
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

TEST_P(ScreenAtSize, OutputStartsWhereCursorStands) {
  ScreenSize size = GetParam();
  PtySession session(size.rows, size.cols);
  session.feed_terminal("\x1b[1;1Hprompt$ \r\n");
  session.start(DUOSCAN_BINARY, {});
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> written = banner_rows;
  written.insert(written.end(), usage_rows.begin(), usage_rows.end());
  EXPECT_TRUE(screen_is(session, scrolled_screen(size.rows, {"prompt$"}, written)));
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{16, 0})) << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(TerminalScreen, ScreenAtSize, ::testing::Values(standard_size, wide_size),
                         size_param_name);

// ---------------------------------------------------------------------------------------
// A character set other than UTF-8.

class NonUtf8Locale : public ::testing::TestWithParam<const char*> {};

TEST_P(NonUtf8Locale, ShowsAsciiStandInsNotRawBytes) {
  const std::vector<int> values = {1, 8, 26, 27, 127, 176, 250, 255, 0};
  std::string file1;
  for (int value : values)
    file1 += static_cast<char>(value);
  TempDir directory;
  directory.make_file("a.bin", file1);
  directory.make_file("b.bin", repeated('A', values.size()));
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.locale = GetParam();
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  // Every cell holds plain printable ASCII.
  for (int row = 0; row < session.rows(); ++row) {
    for (int col = 0; col < session.cols(); ++col) {
      std::uint32_t ch = session.cell_char(row, col);
      EXPECT_TRUE(ch == 0 || (ch >= 0x20 && ch < 0x7F))
          << "row " << row << ", column " << col << " holds U+" << std::hex << ch << "\n"
          << session.screen_dump();
    }
  }
  // The difference lines are intact around the two stand-ins: the middle dot before "Hex"
  // (column 16) and file 1's character (column 71).
  for (std::size_t i = 0; i < values.size(); ++i) {
    int row = 14 + static_cast<int>(i);
    std::string expected = difference_row(static_cast<long>(i), values[i], 'A', "?", "A");
    std::string shown = session.row_text(row);
    // One byte to a cell, as long as the literal row has cells.
    ASSERT_EQ(shown.size(), literal_difference_row.size() - 1) << session.screen_dump();
    shown[71] = '?';
    shown.replace(16, 1, "\u00B7");
    EXPECT_EQ(stated_row(shown), expected) << session.screen_dump();
  }
}

INSTANTIATE_TEST_SUITE_P(TerminalScreen, NonUtf8Locale, ::testing::Values("C", "POSIX"));

}  // namespace
}  // namespace terminal_test
