// The manual page: both formatters take it without a word of complaint, it has every
// section a user looks for, and it names the version being built.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install/shell.h"

namespace install_test {
namespace {

// Renders the page as man does for a user, at 80 columns, in the given locale.
ShellResult rendered(const std::string& locale, const std::string& redirections) {
  return run_shell("MANWIDTH=80 LC_ALL=" + locale + " " + shell_word(DUOSCAN_MAN) +
                   " --warnings -l " + shell_word(DUOSCAN_MANUAL_PAGE) + " " + redirections);
}

TEST(ManualPage, MandocLintFindsNothing) {
  ShellResult lint = run_shell(shell_word(DUOSCAN_MANDOC) + " -Tlint -W all " +
                               shell_word(DUOSCAN_MANUAL_PAGE) + " 2>&1");
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.output, "");
}

TEST(ManualPage, ManWarnsOfNothingInUtf8OrAscii) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    // Only the warnings reach the pipe.
    ShellResult warnings = rendered(locale, "2>&1 >/dev/null");
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(warnings.output, "");
  }
}

TEST(ManualPage, HasEverySectionAUserLooksFor) {
  std::vector<std::string> lines = lines_of(rendered("C.UTF-8", "2>/dev/null").output);
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "STANDARD INPUT", "OUTPUT",
        "FILE NAMES", "EXIT STATUS", "ENVIRONMENT", "EXAMPLES", "SEE ALSO"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), section), lines.end())
        << "no section " << section;
  }
}

TEST(ManualPage, FooterNamesTheProjectVersion) {
  std::vector<std::string> lines = lines_of(rendered("C.UTF-8", "2>/dev/null").output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("duoscan " DUOSCAN_VERSION " ", 0), 0u) << lines.back();
}

}  // namespace
}  // namespace install_test
