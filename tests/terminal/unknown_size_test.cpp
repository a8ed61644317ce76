// A terminal that tells its size as 0 rows and 0 columns (serial consoles, some
// containers), taller than the usual 25 rows and with the cursor far down: every line of
// the report stays visible, whether the terminal answers the cursor query (and so tells
// its size) or not (and so gets plain lines that scroll it whole).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

struct UnknownSizeCase {
  const char* name;
  bool answers_queries;
};

const UnknownSizeCase unknown_size_cases[] = {{"TerminalAnswers", true}, {"TerminalSilent", false}};

class UnknownSize : public ::testing::TestWithParam<UnknownSizeCase> {};

TEST_P(UnknownSize, EveryLineStaysVisible) {
  const UnknownSizeCase& c = GetParam();
  const int differences = 20;
  TempDir directory;
  directory.make_file("a.bin", std::string(differences, 'A'));
  directory.make_file("b.bin", std::string(differences, 'B'));
  PtySession session(50, 80);
  session.answer_queries(c.answers_queries);
  session.feed_terminal("\x1b[40;1H");  // the cursor on row 40
  LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
  options.reports_no_size = true;
  session.start(DUOSCAN_BINARY, options);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();

  std::vector<std::string> written = run_header_rows("a.bin", "b.bin", differences);
  for (int offset = 0; offset < differences; ++offset)
    written.push_back(a_against_b_line(offset));
  // The lines stand one below the other, the last one above the cursor's row.
  int first_row = session.cursor().row - static_cast<int>(written.size());
  ASSERT_GE(first_row, 0) << session.screen_dump();
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < written.size(); ++i)
    shown.push_back(stated_row(session.row_text(first_row + static_cast<int>(i))));
  EXPECT_EQ(shown, written) << session.screen_dump();
  EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
}

INSTANTIATE_TEST_SUITE_P(TerminalOfUnknownSize, UnknownSize,
                         ::testing::ValuesIn(unknown_size_cases),
                         [](const ::testing::TestParamInfo<UnknownSizeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace terminal_test
