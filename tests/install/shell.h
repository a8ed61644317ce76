// Runs the packaging tools for the install tests through the shell.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace install_test {

struct ShellResult {
  std::string output;  // what the command wrote to standard output
  int status = -1;     // exit status; -1 when it did not exit normally
};

// Runs command with /bin/sh, standard input from /dev/null, standard error as the
// command line itself redirects it (or to the test's own).
ShellResult run_shell(const std::string& command);

// text as one word for the shell.
std::string shell_word(const std::string& text);

// Installs the build tree with cmake --install under destdir + prefix; returns the files
// installed, relative to the prefix.
std::set<std::string> install_build_tree(const std::string& destdir, const std::string& prefix);

// The lines of text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace install_test
