/*
 * Commands go through popen, and their output and exit status come back together; the install
 * helper quotes each path, runs cmake through the same route, then walks the resulting tree.
 */
#include "install/shell.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace install_test {

ShellResult run_shell(const std::string& command) {
  // Redirecting the shell itself covers every command in the line, not just one.
  std::string line = "exec </dev/null; " + command;
  // These tests are about what a shell does with the installed files.
  FILE* pipe = ::popen(line.c_str(), "r");  // NOLINT(cert-env33-c)
  if (pipe == nullptr) throw std::runtime_error("popen failed for: " + command);
  ShellResult result;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.output.append(buffer, got);
  int status = ::pclose(pipe);
  // A signal death or failed pclose keeps the default -1.
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (char ch : text) {
    if (ch == '\'') {
      // Single quotes allow no escapes inside, so close, add an escaped quote, reopen: it's
      // becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += ch;
    }
  }
  return word + "'";
}

std::set<std::string> install_build_tree(const std::string& destdir, const std::string& prefix) {
  ShellResult install =
      run_shell("DESTDIR=" + shell_word(destdir) + " " + shell_word(DUOSCAN_CMAKE) + " --install " +
                shell_word(DUOSCAN_BUILD_DIR) + " --prefix " + shell_word(prefix) + " 2>&1");
  EXPECT_EQ(install.status, 0) << install.output;
  namespace fs = std::filesystem;
  std::set<std::string> files;
  // An absolute right operand would replace destdir: /tmp/d joined with /usr gives /usr, hence
  // relative_path.
  fs::path root = fs::path(destdir) / fs::path(prefix).relative_path();
  if (!fs::exists(root)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(root).string());
  }
  return files;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // Empty text yields no lines, and a final newline adds no empty one.
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace install_test
