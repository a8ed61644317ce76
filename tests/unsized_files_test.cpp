// End to end: files whose length reads 0 although they hold bytes (/proc). The script modes
// read them front to back, as streams; the classic report, which shows a length before it
// starts, refuses them and says why. An empty file stays an empty file.
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

const std::string refused_self =
    "duoscan: '/proc/self/status' is a file whose length reads 0: a classic run needs files "
    "with a length; --format and --quiet read streams\n";

class UnsizedFileTest : public DuoscanTest {
 protected:
  RunResult run_with(std::vector<std::string> arguments) {
    return run_to_its_end(request(std::move(arguments)));
  }
};

// The status of duoscan and of its own process, which cmp -s tells apart (status 1).
TEST_F(UnsizedFileTest, TwoProcessesStatusesDifferInEveryScriptMode) {
  const std::vector<std::string> names = {"/proc/self/status", "/proc/1/status"};
  for (const char* mode : {"--quiet", "--format=plain", "--format=ranges", "--format=json"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> arguments = {mode};
    arguments.insert(arguments.end(), names.begin(), names.end());
    RunResult result = run_with(arguments);
    EXPECT_EQ(result.exit_status, 1) << result.errors;
    // Each holds its own process number at least: they differ somewhere.
    if (std::string(mode) == "--quiet") {
      EXPECT_EQ(result.output, "");
    } else {
      EXPECT_NE(result.output, "");
    }
    if (std::string(mode) == "--format=json") {
      EXPECT_NE(result.output.find("\"file1\":\"/proc/self/status\",\"file2\":\"/proc/1/status\","
                                   "\"file1_length\":"),
                std::string::npos)
          << result.output;
      EXPECT_EQ(result.output.find("\"file1_length\":0,"), std::string::npos) << result.output;
    }
  }
}

// The bytes of duoscan's own command line are known to the test: a file that holds them is
// equal to it, and one that differs in one byte differs there.
TEST_F(UnsizedFileTest, ItsBytesAreComparedOneByOne) {
  auto command_line = [](const std::vector<std::string>& arguments) {
    std::string bytes = std::string(DUOSCAN_BINARY) + '\0';
    for (const std::string& argument : arguments)
      bytes += argument + '\0';
    return bytes;
  };
  const std::vector<std::string> equal = {"--format=ranges", "/proc/self/cmdline", "same.bin"};
  dir.make_file("same.bin", command_line(equal));
  RunResult result = run_with(equal);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);

  const std::vector<std::string> differing = {"--format=plain", "/proc/self/cmdline", "one.bin"};
  std::string bytes = command_line(differing);
  // The program's path begins with a slash (0x2F); '#' is 0x23.
  bytes[0] = '#';
  dir.make_file("one.bin", bytes);
  result = run_with(differing);
  EXPECT_EQ(result.output, "0 0 2F 23\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(UnsizedFileTest, TheClassicReportRefusesItWithTheReason) {
  for (bool exit_code : {false, true}) {
    SCOPED_TRACE(exit_code);
    std::vector<std::string> arguments = {"/proc/self/status", "/proc/1/status"};
    if (exit_code) arguments.insert(arguments.begin(), "--exit-code");
    RunResult result = run_with(arguments);
    EXPECT_EQ(result.output,
              banner + "\x07" + "ERROR!  CAN'T OPEN FILE1 '/proc/self/status' - TRY AGAIN...\r\n");
    EXPECT_EQ(result.errors, refused_self);
    EXPECT_EQ(result.exit_status, exit_code ? 2 : 0);
  }
}

TEST_F(UnsizedFileTest, AnEmptyFileStaysAnEmptyFile) {
  dir.make_file("one.bin", "");
  dir.make_file("two.bin", "");
  RunResult result = run_with({"--format=json", "one.bin", "two.bin"});
  EXPECT_EQ(result.output,
            "{\"summary\":{\"file1\":\"one.bin\",\"file2\":\"two.bin\",\"file1_length\":0,"
            "\"file2_length\":0,\"start\":0,\"end\":0,\"differences\":0,\"complete\":true}}\n");
  EXPECT_EQ(result.exit_status, 0);
  result = run_with({"--quiet", "one.bin", "two.bin"});
  EXPECT_EQ(result.exit_status, 0);
  result = run_with({"one.bin", "two.bin"});
  EXPECT_EQ(result.output, pair_header(" 0 (FIRST byte)", " 0 (LAST byte)") +
                               "No differences encountered ...\r\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace e2e
