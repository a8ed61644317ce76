// End to end: runs under an address-space limit (prlimit --as) from just above what the
// loader needs upwards. Every classic run that gets past the loader ends complete or with
// the fatal report "Out of memory" after a part of the report, with status 0 (with
// --exit-code: 1 and 2); a run for scripts ends with its answer or one error line.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

constexpr const char* prlimit_path = "/usr/bin/prlimit";
const std::string out_of_memory = "\r\nOut of memory in ";

// The loader or prlimit gave up before duoscan ran: nothing of ours to judge.
bool ended_before_the_program(const RunResult& result) {
  return result.exited && result.exit_status != 0 && result.output.empty() &&
         (result.errors.find("error while loading shared libraries") != std::string::npos ||
          result.errors.find("cannot allocate TLS") != std::string::npos ||
          result.errors.find("prlimit:") != std::string::npos);
}

// a.bin and b.bin: 300 bytes that differ everywhere.
class MemoryLimitTest : public DuoscanTest {
 protected:
  void SetUp() override {
#ifdef DUOSCAN_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
    if (::access(prlimit_path, X_OK) != 0) GTEST_SKIP() << "no " << prlimit_path;
    dir.make_file("a.bin", std::string(300, 'A'));
    dir.make_file("b.bin", std::string(300, 'B'));
  }
};

TEST_F(MemoryLimitTest, EveryRunEndsCompleteOrWithTheOutOfMemoryReport) {
  std::string complete = header_lines(" NON-STOP", "Now Comparing... 'a.bin' <vs> 'b.bin'",
                                      " 0 (FIRST byte)", " 300 (LAST byte)");
  for (int offset = 0; offset < 300; ++offset)
    complete += line_of(offset, 'A', 'B');

  // With --exit-code the report is the same; the status is 1 for it whole, 2 for trouble.
  for (const bool told : {false, true}) {
    SCOPED_TRACE(told ? "--exit-code" : "no option");
    int reports = 0;
    int complete_runs = 0;
    for (std::int64_t limit = 2 << 20; limit <= 24 << 20 && complete_runs < 5; limit += 32 << 10) {
      RunRequest limited =
          told ? request({"--exit-code", "a.bin", "b.bin"}) : request({"a.bin", "b.bin"});
      limited.launcher = {prlimit_path, "--as=" + std::to_string(limit), "--"};
      RunResult result = run_duoscan(limited);
      if (ended_before_the_program(result)) continue;
      SCOPED_TRACE("address space limit " + std::to_string(limit));
      ASSERT_TRUE(result.exited) << "ended by a signal; errors: " << result.errors;
      EXPECT_EQ(result.errors, "");
      const std::string output = summarized(result.output);
      if (output == complete) {
        EXPECT_EQ(result.exit_status, told ? 1 : 0);
        ++complete_runs;
        continue;
      }
      std::size_t report = output.rfind(out_of_memory);
      ASSERT_NE(report, std::string::npos) << "neither complete nor reported:\n" << result.output;
      EXPECT_EQ(result.exit_status, told ? 2 : 0);
      EXPECT_EQ(output.substr(0, report), complete.substr(0, report));
      std::string place = output.substr(report + out_of_memory.size());
      EXPECT_TRUE(place.size() > 2 && place.find("\r\n") == place.size() - 2) << place;
      ++reports;
    }
    EXPECT_GT(reports, 0) << "no limit made an allocation fail";
    EXPECT_GT(complete_runs, 0) << "no limit let the run complete";
  }
}

// A run for scripts tells a failed allocation as its one error line, with status 2, and
// writes nothing on standard output either way.
TEST_F(MemoryLimitTest, QuietEndsWithItsAnswerOrTheOutOfMemoryLine) {
  int reports = 0;
  int answers = 0;
  for (std::int64_t limit = 2 << 20; limit <= 24 << 20 && answers < 5; limit += 32 << 10) {
    RunRequest limited = request({"--quiet", "a.bin", "b.bin"});
    limited.launcher = {prlimit_path, "--as=" + std::to_string(limit), "--"};
    RunResult result = run_duoscan(limited);
    if (ended_before_the_program(result)) continue;
    SCOPED_TRACE("address space limit " + std::to_string(limit));
    ASSERT_TRUE(result.exited) << "ended by a signal; errors: " << result.errors;
    EXPECT_EQ(result.output, "");
    if (result.exit_status == 1 && result.errors.empty()) {
      ++answers;
      continue;
    }
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.errors, "duoscan: Out of memory\n");
    ++reports;
  }
  EXPECT_GT(reports, 0) << "no limit made an allocation fail";
  EXPECT_GT(answers, 0) << "no limit let the run answer";
}

}  // namespace
}  // namespace e2e
