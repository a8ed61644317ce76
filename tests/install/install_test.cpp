// cmake --install into a staging directory: each file lands where the GNU layout puts
// it, nothing else is installed, and the installed program runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "install/shell.h"
#include "support/temp_dir.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;

// Each test stages its own install in a TempDir of its own through install_build_tree, then looks
// at what lies below that directory and this prefix, so no test leans on another's files. Paths
// are made by plain joining, destdir + prefix + "/bin/duoscan", so the prefix must begin with a
// slash and end without one.
constexpr const char* prefix = "/usr/local";

TEST(Install, PutsExactlyTheProgramPageCompletionAndDocsUnderThePrefix) {
  e2e::TempDir destdir;
  std::set<std::string> expected = {
      "bin/duoscan",
      "share/man/man1/duoscan.1",
      "share/bash-completion/completions/duoscan",
      "share/doc/duoscan/README.md",
      "share/doc/duoscan/LICENSE",
  };
  // Comparing whole sets fails on an extra file as well as on a missing one; the paths are
  // relative to the prefix.
  EXPECT_EQ(install_build_tree(destdir.path(), prefix), expected);

  fs::perms program = fs::status(destdir.path() + prefix + "/bin/duoscan").permissions();
  EXPECT_NE(program & fs::perms::others_exec, fs::perms::none);
  fs::perms page = fs::status(destdir.path() + prefix + "/share/man/man1/duoscan.1").permissions();
  EXPECT_EQ(page & fs::perms::owner_exec, fs::perms::none);
}

TEST(Install, InstalledProgramPrintsTheUsageWithNoWords) {
  e2e::TempDir destdir;
  install_build_tree(destdir.path(), prefix);
  // Reads from /dev/zero neither block nor end, so the run cannot hang waiting for a key.
  ShellResult run = run_shell(shell_word(destdir.path() + prefix + "/bin/duoscan") + " </dev/zero");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Usage: DUOSCAN File1 File2 [/S:start] [/E:end] [/P:page]\r\n"),
            std::string::npos)
      << run.output;
}

TEST(Install, InstalledPageIsTheConfiguredOne) {
  e2e::TempDir destdir;
  install_build_tree(destdir.path(), prefix);
  ShellResult page =
      run_shell("cat " + shell_word(destdir.path() + prefix + "/share/man/man1/duoscan.1"));
  EXPECT_NE(page.output.find("\"duoscan " DUOSCAN_VERSION "\""), std::string::npos);
  // Any '@' in the page fails this, so the page cannot hold a mail address either.
  EXPECT_EQ(page.output.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

}  // namespace
}  // namespace install_test
