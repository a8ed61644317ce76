// Helpers shared by the terminal tests: the sizes they run at, the expected screen after a
// run whose output scrolled, and launch options for a run inside a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "support/temp_dir.h"

namespace terminal_test {

using e2e::TempDir;

inline constexpr ScreenSize standard_size{25, 80};
inline constexpr ScreenSize wide_size{30, 100};

inline LaunchOptions in_directory(const TempDir& directory, std::vector<std::string> args) {
  LaunchOptions options;
  options.args = std::move(args);
  options.working_directory = directory.path();
  return options;
}

// The screen after the program has written the given lines (each ended by a line end)
// into an output area of every row but the last, which already showed the lines before
// it and had the cursor on a fresh line below them. The output area shows the newest
// rows - 1 of all those lines, the fresh line after the last one included; the last row
// keeps last_row.
inline std::vector<std::string> scrolled_screen(int rows, std::vector<std::string> before,
                                                const std::vector<std::string>& written,
                                                const std::string& last_row = "") {
  std::vector<std::string> all = std::move(before);
  all.insert(all.end(), written.begin(), written.end());
  all.push_back("");  // the line the cursor stands on
  std::size_t area = static_cast<std::size_t>(rows - 1);
  std::vector<std::string> screen;
  if (all.size() > area) {
    screen.assign(all.end() - static_cast<std::ptrdiff_t>(area), all.end());
  } else {
    screen = all;
    screen.resize(area);
  }
  screen.push_back(last_row);
  return screen;
}

// Compares the whole screen row by row, each as the tests state it (stated_row), naming
// each row that differs.
inline ::testing::AssertionResult screen_is(const PtySession& session,
                                            const std::vector<std::string>& expected) {
  std::vector<std::string> actual = session.screen_rows();
  std::string differences;
  for (std::size_t row = 0; row < std::max(actual.size(), expected.size()); ++row) {
    std::string want = row < expected.size() ? expected[row] : "";
    std::string got = row < actual.size() ? stated_row(actual[row]) : "";
    if (want != got) {
      differences +=
          "row " + std::to_string(row) + ": expected \"" + want + "\", shown \"" + got + "\"\n";
    }
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << session.screen_dump();
}

// Whether some row, as the tests state it (stated_row), is the stated row.
inline bool shows_row(const PtySession& session, const std::string& stated) {
  for (int row = 0; row < session.rows(); ++row) {
    if (stated_row(session.row_text(row)) == stated) return true;
  }
  return false;
}

// Whether some row shows a difference line (a row that starts with the offset field).
inline bool shows_difference_line(const PtySession& session) {
  for (int row = 0; row < session.rows(); ++row) {
    if (session.row_text(row).rfind("OFFSET::", 0) == 0) return true;
  }
  return false;
}

// The program has ended, or it waits for a key with no time limit.
inline bool ended_or_waiting_for_a_key(PtySession& session) {
  return !session.running() || session.waits_without_limit();
}

// Answers the fatal report's question once it is asked: the report throws away what is
// typed during its short pause, so the key goes in once the wait after it has begun.
inline void answer_the_fatal_report(PtySession& session) {
  ASSERT_TRUE(session.wait_until([&] {
    return !session.running() || session.screen_contains("Hit any key to return to system");
  })) << session.screen_dump();
  if (!session.running()) return;
  ASSERT_TRUE(session.wait_until([&] { return ended_or_waiting_for_a_key(session); }))
      << "the report did not come to wait for its key\n"
      << session.screen_dump();
  if (session.running()) session.type("k");
}

// No echo and no line editing: keys reach the program as typed.
inline bool keyboard_is_raw(const PtySession& session) {
  return (session.terminal_modes().c_lflag & (ICANON | ECHO)) == 0;
}

inline std::string repeated(char c, std::size_t count) {
  return std::string(count, c);
}

}  // namespace terminal_test
