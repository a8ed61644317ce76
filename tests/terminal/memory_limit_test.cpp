// Runs on the terminal under an address-space limit (prlimit --as) from just above what the
// loader needs upwards: whether the run completes or ends with the fatal report "Out of
// memory", it ends with status 0 and leaves the terminal as it was found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "expected_screen.h"
#include "pty_session.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

constexpr const char* prlimit_path = "/usr/bin/prlimit";

TEST(TerminalMemoryLimit, EveryRunLeavesTheTerminalAsFound) {
#ifdef DUOSCAN_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  if (::access(prlimit_path, X_OK) != 0) GTEST_SKIP() << "no " << prlimit_path;
  TempDir directory;
  directory.make_file("a.bin", std::string(20, 'A'));
  directory.make_file("b.bin", std::string(20, 'B'));
  int reports = 0;
  int complete_runs = 0;
  for (std::int64_t limit = 4 << 20; limit <= 24 << 20 && complete_runs < 2; limit += 128 << 10) {
    LaunchOptions options = in_directory(directory, {"a.bin", "b.bin"});
    options.launcher = {prlimit_path, "--as=" + std::to_string(limit), "--"};
    PtySession session(25, 80);
    session.start(DUOSCAN_BINARY, options);
    // A complete run ends by itself; the fatal report waits for a key.
    answer_the_fatal_report(session);
    if (HasFatalFailure()) return;
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << session.screen_dump();
    // The loader gave up before the program ran (a library or the first thread's TLS did
    // not fit): nothing of ours to judge.
    if (status == 127 && (session.screen_contains("error while loading shared libraries") ||
                          session.screen_contains("cannot allocate TLS")))
      continue;
    SCOPED_TRACE("address space limit " + std::to_string(limit));
    EXPECT_EQ(status, 0) << session.screen_dump();
    EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
    EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
    if (session.screen_contains("Out of memory in ")) {
      ++reports;
    } else if (shows_row(session, a_against_b_line(19))) {
      ++complete_runs;
    } else {
      ADD_FAILURE() << "neither complete nor reported\n" << session.screen_dump();
    }
  }
  EXPECT_GT(reports, 0) << "no limit made an allocation fail";
  EXPECT_GT(complete_runs, 0) << "no limit let the run complete";
}

}  // namespace
}  // namespace terminal_test
