// The keyboard of a terminal: ESC wherever the run is, the keys that end a page pause and
// those that do not, Ctrl-C as a plain key, and type-ahead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "expected_screen.h"
#include "flood_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

// The row that shows text, or -1.
int row_of(const PtySession& session, const std::string& text) {
  for (int row = 0; row < session.rows(); ++row) {
    if (session.row_text(row) == text) return row;
  }
  return -1;
}

// Files of 'A' and 'B' that differ at every offset: far more difference lines than a test
// ever lets the program write.
void write_differing_everywhere(const TempDir& directory, std::size_t length) {
  directory.make_file("a.bin", std::string(length, 'A'));
  directory.make_file("b.bin", std::string(length, 'B'));
}

TEST(TerminalKeys, EscDuringByteScanAborts) {
  const std::size_t length = 8 << 20;
  TempDir directory;
  write_differing_everywhere(directory, length);
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin"}));
  ASSERT_TRUE(session.wait_until([&] { return shows_difference_line(session); }))
      << session.screen_dump();
  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  // An empty line, then the message; the lines before them are difference lines that end
  // well before the end of the files.
  int message_row = row_of(session, abort_message);
  ASSERT_GE(message_row, 2) << session.screen_dump();
  EXPECT_EQ(session.row_text(message_row - 1), "") << session.screen_dump();
  long last_offset = a_against_b_offset(session.row_text(message_row - 2));
  EXPECT_GE(last_offset, 0) << session.screen_dump();
  EXPECT_LT(last_offset, static_cast<long>(length) - 1);
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{message_row + 1, 0})) << session.screen_dump();
  EXPECT_FALSE(session.screen_contains(no_differences));
}

TEST(TerminalKeys, EscTypedAheadAbortsAtTheFirstPassOfASkippedStretch) {
  // Two equal sparse files of two thousand million bytes: their passes are counted in one
  // go, and the terminal is read for them, so the ESC waiting there ends the run.
  const std::int64_t length = 2000000000;
  TempDir directory;
  directory.make_sparse("a.bin", length);
  directory.make_sparse("b.bin", length);
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/E:2000000000"});
  options.typed_ahead = "\x1b";
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(60s), 0) << session.screen_dump();

  EXPECT_EQ(session.row_text(12), "Press <ESC> anytime to ABORT program...");
  EXPECT_EQ(session.row_text(13), "");
  EXPECT_EQ(session.row_text(14), "") << session.screen_dump();
  EXPECT_EQ(session.row_text(15), abort_message) << session.screen_dump();
  EXPECT_EQ(session.row_text(16), "") << session.screen_dump();
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{16, 0})) << session.screen_dump();
  EXPECT_FALSE(session.screen_contains(no_differences));
}

TEST(TerminalKeys, CtrlCDuringScanIsAPlainKey) {
  TempDir directory;
  write_differing_everywhere(directory, 8 << 20);
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, in_directory(directory, {"a.bin", "b.bin"}));
  ASSERT_TRUE(session.wait_until([&] { return shows_difference_line(session); }))
      << session.screen_dump();
  session.type("\x03\x1c\x1a");  // Ctrl-C, Ctrl-\, Ctrl-Z
  long offset_when_typed = a_against_b_offset(session.row_text(22));
  // Still scanning: more lines keep coming, and ESC then ends the run as usual.
  ASSERT_TRUE(session.wait_until([&] {
    return a_against_b_offset(session.row_text(22)) > offset_when_typed + 10000;
  })) << session.screen_dump();
  EXPECT_TRUE(session.running());
  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_FALSE(session.ending_signal().has_value());
  EXPECT_TRUE(session.screen_contains(abort_message)) << session.screen_dump();
}

TEST(TerminalKeys, EscTypedBeforeStartAbortsAtFirstPoll) {
  TempDir directory;
  write_differing_everywhere(directory, 1000);
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.typed_ahead = "\x1b";
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  // The scan polls before the first byte it examines: no difference line at all.
  EXPECT_EQ(session.row_text(12), "Press <ESC> anytime to ABORT program...")
      << session.screen_dump();
  EXPECT_EQ(session.row_text(14), "") << session.screen_dump();
  EXPECT_EQ(session.row_text(15), abort_message) << session.screen_dump();
  EXPECT_FALSE(shows_difference_line(session)) << session.screen_dump();
}

// ---------------------------------------------------------------------------------------
// The page pause (/P:15 pauses right after the first difference line: the header already
// counts 14 lines).

class TerminalPagePause : public ::testing::Test {
 protected:
  void SetUp() override {
    write_differing_everywhere(directory_, 100);
    session_.start(DUOSCAN_BINARY, in_directory(directory_, {"a.bin", "b.bin", "/P:15"}));
    ASSERT_TRUE(session_.wait_until([&] { return session_.row_text(15) == pause_prompt; }))
        << session_.screen_dump();
  }

  TempDir directory_;
  PtySession session_{25, 80};
};

TEST_F(TerminalPagePause, PromptFollowsFirstDifferenceLineAndWaits) {
  EXPECT_EQ(stated_row(session_.row_text(14)), a_against_b_line(0));
  EXPECT_EQ(session_.cursor(), (ZeroBasedCursor{15, static_cast<int>(pause_prompt.size())}));
  ASSERT_TRUE(session_.wait_until([&] { return ended_or_waiting_for_a_key(session_); }))
      << session_.screen_dump();
  EXPECT_TRUE(session_.running());
  EXPECT_EQ(session_.row_text(16), "") << session_.screen_dump();
}

TEST_F(TerminalPagePause, EscAtPromptAbortsOnTheNextLine) {
  session_.type("\x1b");
  ASSERT_EQ(session_.wait_for_exit(), 0) << session_.screen_dump();
  EXPECT_EQ(stated_row(session_.row_text(14)), a_against_b_line(0));
  EXPECT_EQ(session_.row_text(15), pause_prompt) << session_.screen_dump();
  EXPECT_EQ(session_.row_text(16), abort_message) << session_.screen_dump();
  EXPECT_EQ(session_.row_text(17), "") << session_.screen_dump();
  EXPECT_EQ(session_.cursor(), (ZeroBasedCursor{17, 0})) << session_.screen_dump();
}

// A key as the terminal sends it.
struct KeyCase {
  std::string name;
  std::function<void(PtySession&)> press;
  bool ends_pause;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
  return out << c.name;
}

KeyCase key(std::string name, VTermKey k, VTermModifier mods, bool ends) {
  return {std::move(name), [k, mods](PtySession& s) { s.press(k, mods); }, ends};
}
KeyCase character(std::string name, std::uint32_t ch, VTermModifier mods, bool ends) {
  return {std::move(name), [ch, mods](PtySession& s) { s.press_char(ch, mods); }, ends};
}
KeyCase bytes(std::string name, const std::string& typed, bool ends) {
  return {std::move(name), [typed](PtySession& s) { s.type(typed); }, ends};
}

const std::vector<KeyCase> key_cases = {
    key("Up", VTERM_KEY_UP, VTERM_MOD_NONE, false),
    key("Left", VTERM_KEY_LEFT, VTERM_MOD_NONE, false),
    key("CtrlRight", VTERM_KEY_RIGHT, VTERM_MOD_CTRL, false),
    key("Home", VTERM_KEY_HOME, VTERM_MOD_NONE, false),
    key("PageDown", VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, false),
    key("Delete", VTERM_KEY_DEL, VTERM_MOD_NONE, false),
    key("Insert", VTERM_KEY_INS, VTERM_MOD_NONE, false),
    key("F1", static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)), VTERM_MOD_NONE, false),
    key("F5", static_cast<VTermKey>(VTERM_KEY_FUNCTION(5)), VTERM_MOD_NONE, false),
    key("F12", static_cast<VTermKey>(VTERM_KEY_FUNCTION(12)), VTERM_MOD_NONE, false),
    key("ShiftF3", static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)), VTERM_MOD_SHIFT, false),
    key("ShiftTab", VTERM_KEY_TAB, VTERM_MOD_SHIFT, false),
    character("AltX", 'x', VTERM_MOD_ALT, false),
    bytes("SS3Up", "\x1bOA", false),
    character("LetterX", 'x', VTERM_MOD_NONE, true),
    character("Space", ' ', VTERM_MOD_NONE, true),
    character("CtrlC", 'c', VTERM_MOD_CTRL, true),
    key("Enter", VTERM_KEY_ENTER, VTERM_MOD_NONE, true),
    key("Backspace", VTERM_KEY_BACKSPACE, VTERM_MOD_NONE, true),
    key("Tab", VTERM_KEY_TAB, VTERM_MOD_NONE, true),
    character("EAcute", U'\u00E9', VTERM_MOD_NONE, true),
};

class KeyAtPause : public TerminalPagePause, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyAtPause, EndsPauseOnlyWhenItHasACharacter) {
  const KeyCase& c = GetParam();
  c.press(session_);
  if (c.ends_pause) {
    // The prompt line ends and the next page follows, up to the next pause after 15
    // more difference lines.
    ASSERT_TRUE(session_.wait_until([&] {
      return session_.row_text(23) == pause_prompt &&
             stated_row(session_.row_text(22)) == a_against_b_line(15);
    })) << session_.screen_dump();
    EXPECT_EQ(session_.row_text(7), pause_prompt) << session_.screen_dump();
    EXPECT_EQ(stated_row(session_.row_text(8)), a_against_b_line(1)) << session_.screen_dump();
    EXPECT_TRUE(session_.running());
    return;
  }
  // The key is taken without a word; ESC afterwards then meets the same pause, and the
  // abort message follows the first prompt directly.
  session_.type("\x1b");
  ASSERT_EQ(session_.wait_for_exit(), 0) << session_.screen_dump();
  EXPECT_EQ(stated_row(session_.row_text(14)), a_against_b_line(0)) << session_.screen_dump();
  EXPECT_EQ(session_.row_text(15), pause_prompt) << session_.screen_dump();
  EXPECT_EQ(session_.row_text(16), abort_message) << session_.screen_dump();
  EXPECT_FALSE(session_.ending_signal().has_value());
}

INSTANTIATE_TEST_SUITE_P(TerminalKeys, KeyAtPause, ::testing::ValuesIn(key_cases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------------------
// The fatal report waits for a key.

TEST(TerminalKeys, FatalReportWaitsForOneKeyAfterDiscardingTypeAhead) {
  TempDir directory;
  directory.make_file("a.bin", "A");
  directory.make_file("b.bin", "B");
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin", "/S:99999%"});
  // Typed before the report: thrown away, so they do not answer its question.
  options.typed_ahead = "qw";
  session.start(DUOSCAN_BINARY, options);
  ASSERT_TRUE(session.wait_for_text("Hit any key to return to system")) << session.screen_dump();

  // The report under the banner: a line end, the message with its place, a line end, an
  // empty line, the question with the cursor after it.
  EXPECT_EQ(session.row_text(4), "") << session.screen_dump();
  EXPECT_EQ(session.row_text(5).rfind("Type mismatch", 0), 0u) << session.screen_dump();
  EXPECT_EQ(session.row_text(6), "") << session.screen_dump();
  EXPECT_EQ(session.row_text(7), "Hit any key to return to system") << session.screen_dump();
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{7, 31}));

  // Its short pause over, the keys typed ahead gone with it, the report waits for a key
  // with no time limit.
  ASSERT_TRUE(session.wait_until([&] { return ended_or_waiting_for_a_key(session); }))
      << "the report did not come to wait\n"
      << session.screen_dump();
  ASSERT_TRUE(session.running()) << "the report did not wait for a key\n" << session.screen_dump();
  session.type("k");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  // The key is not shown; the report's last line end leaves the cursor on the next row.
  EXPECT_EQ(session.row_text(7), "Hit any key to return to system") << session.screen_dump();
  EXPECT_EQ(session.cursor(), (ZeroBasedCursor{8, 0})) << session.screen_dump();
  EXPECT_FALSE(session.screen_contains("Page Length"));
}

}  // namespace
}  // namespace terminal_test
