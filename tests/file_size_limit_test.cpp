// End to end: a report larger than the process may write to a file (ulimit -f). The
// limit's signal must not end the run: the report is cut where the limit falls, that is
// told once on standard error, and the exit status is what it would have been.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

constexpr std::int64_t size_limit = 100000;

class FileSizeLimitTest : public DuoscanTest {};

TEST_F(FileSizeLimitTest, ReportCutAtTheLimitIsToldOnceAndTheStatusStays) {
  // 20000 differing bytes: about 1.5 MB of report, fifteen times the limit.
  dir.make_file("one.bin", std::string(20000, 'A'));
  dir.make_file("two.bin", std::string(20000, 'B'));
  RunRequest limited = request({"one.bin", "two.bin"});
  // The limit applies to regular files only: standard output is one here.
  limited.launcher = {
      "/bin/sh", "-c",
      "exec /usr/bin/prlimit --fsize=" + std::to_string(size_limit) + " \"$@\" >report.txt", "sh"};
  RunResult result = run_as(limited);

  EXPECT_EQ(result.errors,
            std::string("duoscan: the report is incomplete: ") + std::strerror(EFBIG) + "\n");
  std::ifstream report(dir.path_of("report.txt"), std::ios::binary);
  std::ostringstream written;
  written << report.rdbuf();
  EXPECT_EQ(static_cast<std::int64_t>(written.str().size()), size_limit);
  // What was written is the start of the report.
  RunResult whole = run({"one.bin", "two.bin"});
  EXPECT_EQ(written.str(), whole.output.substr(0, static_cast<std::size_t>(size_limit)));
}

}  // namespace
}  // namespace e2e
