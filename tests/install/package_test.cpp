// The Debian package made by cpack: what it holds, its control fields, lintian's verdict,
// and the packaged program running.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "install/shell.h"
#include "support/temp_dir.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;

// Packs the build tree anew for each test into that test's own directory and leaves the path of
// the one .deb in deb. The tests then question that file through dpkg-deb and lintian, or unpack
// it and run the program inside. A failed ASSERT in SetUp keeps gtest from running the test body,
// so no test works with an empty deb.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellResult pack = run_shell(shell_word(DUOSCAN_CPACK) + " -G DEB --config " +
                                 shell_word(std::string(DUOSCAN_BUILD_DIR) + "/CPackConfig.cmake") +
                                 " -B " + shell_word(dir.path()) + " 2>&1");
    ASSERT_EQ(pack.status, 0) << pack.output;
    // cpack leaves its working tree in the -B directory too, so entries are picked by extension,
    // and only at the top level.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().extension() == ".deb") packages.push_back(entry.path().string());
    }
    // With two packages, front() would depend on the directory's order, which is unspecified.
    ASSERT_EQ(packages.size(), 1u) << pack.output;
    deb = packages.front();
  }

  // The newline dpkg-deb prints stays in the result, which is why the expected values end in "\n".
  // The name enters the command unquoted, so it must be a plain word.
  std::string field(const std::string& name) {
    ShellResult value =
        run_shell(shell_word(DUOSCAN_DPKG_DEB) + " -f " + shell_word(deb) + " " + name);
    EXPECT_EQ(value.status, 0);
    return value.output;
  }

  e2e::TempDir dir;
  std::vector<std::string> packages;
  std::string deb;
};

TEST_F(PackageTest, HoldsTheProgramPageCompletionAndDebianDocs) {
  ShellResult listing = run_shell(shell_word(DUOSCAN_DPKG_DEB) + " -c " + shell_word(deb));
  ASSERT_EQ(listing.status, 0);
  // The last column of each line is the path.
  std::set<std::string> files;
  for (const std::string& line : lines_of(listing.output)) {
    // The mode column comes first, so a leading 'd' marks a directory, as in "drwxr-xr-x".
    if (line.empty() || line.front() == 'd') continue;
    files.insert(line.substr(line.rfind(' ') + 1));
  }
  std::set<std::string> expected = {
      "./usr/bin/duoscan",
      "./usr/share/man/man1/duoscan.1.gz",
      "./usr/share/bash-completion/completions/duoscan",
      "./usr/share/doc/duoscan/README.md",
      "./usr/share/doc/duoscan/copyright",
      "./usr/share/doc/duoscan/changelog.gz",
  };
  EXPECT_EQ(files, expected) << listing.output;
  // One such line anywhere is enough: this does not tell which file has the mode.
  EXPECT_NE(listing.output.find("-rwxr-xr-x root/root"), std::string::npos) << listing.output;
}

TEST_F(PackageTest, ControlFieldsNameVersionSectionAndLibraryDependencies) {
  EXPECT_EQ(field("Package"), "duoscan\n");
  EXPECT_EQ(field("Version"), DUOSCAN_VERSION "\n");
  EXPECT_EQ(field("Section"), "utils\n");
  EXPECT_EQ(field("Priority"), "optional\n");
  // From dpkg-shlibdeps: the C library the program links; the C++ runtime is linked in,
  // but for a sanitized build, whose runtime wants the shared one.
  std::string depends = field("Depends");
  EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
#ifndef DUOSCAN_SANITIZED
  EXPECT_EQ(depends.find("libstdc++"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("libgcc"), std::string::npos) << depends;
#endif
  std::vector<std::string> description = lines_of(field("Description"));
  ASSERT_GE(description.size(), 2u) << "no long description";
  EXPECT_EQ(description[0], "byte-for-byte file comparison that lists every differing offset");
  EXPECT_NE(field("Maintainer").find('@'), std::string::npos);
}

TEST_F(PackageTest, LintianReportsNoErrorsOrWarnings) {
  ShellResult lintian =
      run_shell(shell_word(DUOSCAN_LINTIAN) + " " + shell_word(deb) + " 2>/dev/null");
  for (const std::string& line : lines_of(lintian.output)) {
    // rfind with position 0 can match only at the start, so this is a prefix test: 0 means the
    // line is an error tag.
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
  }
  EXPECT_EQ(lintian.status, 0) << lintian.output;
}

TEST_F(PackageTest, PackagedProgramRuns) {
  std::string root = dir.path_of("root");
  // Extracting with -x only unpacks the files: nothing is installed on the system, and no root
  // rights are needed.
  ShellResult unpack = run_shell(shell_word(DUOSCAN_DPKG_DEB) + " -x " + shell_word(deb) + " " +
                                 shell_word(root) + " 2>&1");
  ASSERT_EQ(unpack.status, 0) << unpack.output;
  ShellResult run = run_shell(shell_word(root + "/usr/bin/duoscan") + " </dev/zero");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Usage: DUOSCAN File1 File2"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace install_test
