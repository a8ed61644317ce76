// File names on the screen: text in the terminal's locale, each control byte and each
// byte that is not valid text there as its code page 437 glyph, never as itself, and the
// file-name line broken by the cells the names take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

std::string times(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += text;
  return out;
}

struct NameCase {
  const char* title;
  std::string locale;
  std::string name1;  // as given and as made on disk; name2 is b.bin
  std::string shown1;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.title;
}

class NamesOnScreen : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamesOnScreen, ShowsTheNameAsTextOrGlyphs) {
  const NameCase& c = GetParam();
  TempDir directory;
  directory.make_file(c.name1, "abc");
  directory.make_file("b.bin", "abc");
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {c.name1, "b.bin"});
  options.locale = c.locale;
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> rows = run_header_rows(c.shown1, "b.bin", 3);
  rows.push_back(no_differences);
  EXPECT_TRUE(screen_is(session, scrolled_screen(25, {}, rows)));
  // A bell in a name shows its glyph and rings nothing.
  EXPECT_TRUE(session.bells().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamesOnScreen,
    ::testing::Values(
        NameCase{"Utf8AsTyped", "C.UTF-8", "caf\xC3\xA9 \xE2\x82\xAC~.bin",
                 "caf\u00E9 \u20AC~.bin"},
        // Tab, ESC, bell, DEL: glyphs; the ESC starts no sequence, so "[2J" clears nothing.
        NameCase{"ControlBytesAsGlyphs", "C.UTF-8", "a\tb\x1b[2J\a\x7f.bin",
                 "a\u25CBb\u2190[2J\u2022\u2302.bin"},
        NameCase{"InvalidUtf8AsGlyphs", "C.UTF-8", "x\xE9\xC3.bin", "x\u0398\u251C.bin"},
        // A bidirectional override would show the rest of the line reversed.
        NameCase{"BidirectionalControlAsGlyphs", "C.UTF-8",
                 "a\xE2\x80\xAE"
                 "b.bin",
                 "a\u0393\u00C7\u00ABb.bin"},
        // Without UTF-8 the bytes above 127 are no text: ASCII stand-ins of their glyphs.
        NameCase{"NotUtf8Locale", "C", "caf\xC3\xA9.bin", "caf+-.bin"}),
    [](const auto& info) { return std::string(info.param.title); });

// The fit rule counts cells, not bytes: 23 cells of 42 bytes still fit in the 24 columns
// left after the first name, and the line fills the row exactly.
TEST(NameLinesOnScreen, FileNameLineFitsByTheCellsShown) {
  const std::string name1 = times("\xC3\xA9", 26) + ".one";
  const std::string name2 = times("\xC3\xA9", 19) + ".two";
  TempDir directory;
  directory.make_file(name1, "A");
  directory.make_file(name2, "A");
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, {name1, name2}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  const std::string line = "Now Comparing... '" + name1 + "' <vs> '" + name2 + "'";
  EXPECT_EQ(session.row_text(6), line) << session.screen_dump();
  EXPECT_EQ(session.row_text(7), "") << session.screen_dump();
  EXPECT_EQ(session.row_text(8), "Comparison START OFFSET:: 0 (FIRST byte)")
      << session.screen_dump();
}

// A wide character takes two cells: the rest of the line stands where the terminal put it.
TEST(NameLinesOnScreen, WideCharactersTakeTwoCells) {
  const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC.bin";
  TempDir directory;
  directory.make_file(name, "abc");
  directory.make_file("b.bin", "abc");
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, {name, "b.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  EXPECT_EQ(session.row_text(6), "Now Comparing... '\u65E5\u672C.bin' <vs> 'b.bin'")
      << session.screen_dump();
  // "Now Comparing... '" is 18 cells, the name 8: its closing quote in cell 26.
  EXPECT_EQ(session.cell_char(6, 26), U'\'') << session.screen_dump();
}

// The open error shows the name as the file-name line does.
TEST(NameLinesOnScreen, OpenErrorShowsTheNameAsText) {
  TempDir directory;
  directory.make_file("b.bin", "abc");
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, {"n\xC3\xB6\a.bin", "b.bin"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  std::vector<std::string> rows = banner_rows;
  rows.push_back("ERROR!  CAN'T OPEN FILE1 'n\u00F6\u2022.bin' - TRY AGAIN...");
  EXPECT_TRUE(screen_is(session, scrolled_screen(25, {}, rows)));
  // The error's own bell rings, once; the name's byte 7 does not.
  EXPECT_EQ(session.bells().size(), 1u);
}

}  // namespace
}  // namespace terminal_test
