// SIGCONT while a write to the terminal has stopped inside a character: nothing the resume
// sends may land between that character's bytes. A preloaded library makes it certain:
// each of many writes stops after the first byte of a two-byte glyph and SIGCONT arrives
// right there.
#include <gtest/gtest.h>

#include <string>

#include "pty_session.h"
#include "terminal_runs.h"

#ifndef SPLIT_WRITE_PRELOAD
#error "SPLIT_WRITE_PRELOAD must name the library that cuts writes inside a character"
#endif

namespace terminal_test {
namespace {

// The offset in stream of the first ESC that stands inside a UTF-8 character, or npos.
std::size_t escape_inside_character(const std::string& stream) {
  int continuations_due = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(stream[i]);
    if (c == 0x1b && continuations_due > 0) return i;
    if (c >= 0x80 && c < 0xC0) {
      if (continuations_due > 0) --continuations_due;
    } else if (c >= 0xF0) {
      continuations_due = 3;
    } else if (c >= 0xE0) {
      continuations_due = 2;
    } else if (c >= 0xC0) {
      continuations_due = 1;
    } else {
      continuations_due = 0;
    }
  }
  return std::string::npos;
}

TEST(ResumeCharacters, NoSequenceOfTheResumeLandsInsideAGlyph) {
  const int resumes = 100;
  TempDir directory;
  // Every difference line holds a two-byte glyph, the dot after the offset.
  directory.make_file("a.bin", std::string(2000, 'A'));
  directory.make_file("b.bin", std::string(2000, 'B'));
  PtySession session(25, 80);
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.environment = {std::string("LD_PRELOAD=") + SPLIT_WRITE_PRELOAD,
                         "SPLIT_WRITES=" + std::to_string(resumes)};
  session.record_output();
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  // Each resume asks anew where the cursor is: the resumes were taken.
  EXPECT_GT(session.cursor_queries(), 1);
  const std::string& stream = session.recorded_output();
  std::size_t at = escape_inside_character(stream);
  EXPECT_EQ(at, std::string::npos)
      << "an escape sequence inside a character: "
      << ::testing::PrintToString(stream.substr(at == std::string::npos ? 0 : at - 8, 24));
  EXPECT_TRUE(shows_row(session, a_against_b_line(1999))) << session.screen_dump();
}

}  // namespace
}  // namespace terminal_test
