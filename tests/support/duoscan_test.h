// The fixture shared by the end-to-end tests: a fresh directory per test, a run of the
// binary in it, and the checks every run must pass (exit status 0, no hang).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/report_text.h"
#include "support/run_binary.h"

namespace e2e {

// Runs duoscan in dir as asked; it must end by exit, neither by a signal nor the timeout.
inline RunResult run_in(const TempDir& dir, RunRequest asked) {
  asked.working_directory = dir.path();
  RunResult result = run_duoscan(asked);
  EXPECT_TRUE(result.exited) << "ended by a signal or the timeout";
  return result;
}

class DuoscanTest : public ::testing::Test {
 protected:
  // A run of duoscan in the test's directory; input_path names standard input.
  RunRequest request(std::vector<std::string> arguments, std::string input_path = "/dev/zero") {
    RunRequest r;
    r.arguments = std::move(arguments);
    r.working_directory = dir.path();
    r.input_path = std::move(input_path);
    return r;
  }

  RunResult run(std::vector<std::string> arguments, std::string input_path = "/dev/zero") {
    return run_as(request(std::move(arguments), std::move(input_path)));
  }

  // Runs it as asked; it must end by itself, neither hanging nor ended by a signal.
  RunResult run_to_its_end(const RunRequest& asked) {
    RunResult result = run_duoscan(asked);
    EXPECT_FALSE(result.timed_out) << "duoscan did not end; output so far:\n" << result.output;
    EXPECT_TRUE(result.exited) << "duoscan ended by a signal";
    return result;
  }
  // The same with status 0, as every classic run ends.
  RunResult run_as(const RunRequest& asked) {
    RunResult result = run_to_its_end(asked);
    EXPECT_EQ(result.exit_status, 0);
    return result;
  }

  // A file of key bytes to feed standard input; returns its path.
  std::string key_file(const std::string& keys) { return dir.make_file("keys.in", keys); }

  // Runs one.bin against two.bin, the switches after the names; returns the output.
  std::string compare_pair(std::vector<std::string> switches = {},
                           std::string input_path = "/dev/zero") {
    std::vector<std::string> arguments = {"one.bin", "two.bin"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return run(std::move(arguments), std::move(input_path)).output;
  }
  // Writes one.bin and two.bin with these bytes, then compares them.
  std::string compare(const std::string& file1, const std::string& file2,
                      std::vector<std::string> switches = {},
                      std::string input_path = "/dev/zero") {
    dir.make_file("one.bin", file1);
    dir.make_file("two.bin", file2);
    return compare_pair(std::move(switches), std::move(input_path));
  }
  // Puts x1 into one.bin and x2 into two.bin at offset.
  void differ_at(std::int64_t offset, char x1, char x2) {
    dir.write_at("one.bin", offset, std::string(1, x1));
    dir.write_at("two.bin", offset, std::string(1, x2));
  }
  TempDir dir;
};

// n bytes of 0 (no key), then the given bytes.
inline std::string after_polls(std::size_t n, const std::string& keys) {
  return std::string(n, '\0') + keys;
}

}  // namespace e2e
