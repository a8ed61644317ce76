/*
 * Runs the program without arguments on a 25 by 80 terminal and, once it has exited with 0,
 * expects the banner and then the usage text.
 */
#include <gtest/gtest.h>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

TEST(Smoke, UsageTextUnderBanner) {
  PtySession session(25, 80);
  session.start(DUOSCAN_BINARY, {});
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  // A copy, because the usage rows are appended to it.
  std::vector<std::string> written = banner_rows;
  written.insert(written.end(), usage_rows.begin(), usage_rows.end());
  // The empty list stands for no rows shown before the run.
  EXPECT_TRUE(screen_is(session, scrolled_screen(25, {}, written)));
}

}  // namespace
}  // namespace terminal_test
