// The fixture shared by the end-to-end tests: a fresh directory per test, a run of the
// binary in it, and the checks every run must pass (exit status 0, no hang).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_output.h"
#include "support/run_binary.h"

namespace e2e {

class DuoscanTest : public ::testing::Test {
 protected:
  // Runs duoscan in the test's directory; input_path names standard input.
  RunResult run(std::vector<std::string> arguments, std::string input_path = "/dev/zero") {
    RunRequest request;
    request.arguments = std::move(arguments);
    request.working_directory = dir.path();
    request.input_path = std::move(input_path);
    RunResult result = run_duoscan(request);
    EXPECT_FALSE(result.timed_out) << "duoscan did not end; output so far:\n" << result.output;
    EXPECT_TRUE(result.exited) << "duoscan ended by a signal";
    EXPECT_EQ(result.exit_status, 0);
    return result;
  }

  // A file of key bytes to feed standard input; returns its path.
  std::string key_file(const std::string& keys) { return dir.make_file("keys.in", keys); }

  TempDir dir;
};

// n bytes of 0 (no key), then the given bytes.
inline std::string after_polls(std::size_t n, const std::string& keys) {
  return std::string(n, '\0') + keys;
}

}  // namespace e2e
