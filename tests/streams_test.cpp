// End to end: streams (standard input, process substitution, FIFOs, /dev/null) read by the
// script modes and refused by the classic report with the reason; a stream that breaks off.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/duoscan_test.h"
#include "support/read_faults.h"
#include "support/report_text.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

// 30000 bytes that differ from offset to offset.
std::string varied(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>('a' + i * 7 % 23);
  return bytes;
}

struct StreamCase {
  const char* name;
  // A bash script that runs duoscan as "$D"; one.bin and two.bin differ at 20000 only
  // ('w' against 'H'); short.bin is the first 25000 bytes of one.bin, big.bin its first
  // 30000 bytes and then some, 1000000 bytes in all.
  const char* script;
  std::string output;
  std::string errors;
  int status;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string pipe_refused =
    "duoscan: '/dev/fd/63' is a pipe: a classic run needs files with a length; --format and "
    "--quiet read streams\n";

const StreamCase stream_cases[] = {
    {"process substitution, plain", "\"$D\" --format=plain one.bin <(cat two.bin)",
     "20000 4E20 77 48\n", "", 1},
    {"process substitution, equal", "\"$D\" --quiet one.bin <(cat one.bin)", "", "", 0},
    {"- is standard input", "\"$D\" --quiet - one.bin <one.bin", "", "", 0},
    {"- from a pipe", "cat one.bin | \"$D\" --format=ranges two.bin -", "20000 20000 1\n", "", 1},
    {"a FIFO", "mkfifo f; cat two.bin >f & \"$D\" --format=ranges one.bin f; s=$?; wait; exit $s",
     "20000 20000 1\n", "", 1},
    {"/dev/null twice", "\"$D\" --format=json /dev/null /dev/null",
     "{\"summary\":{\"file1\":\"/dev/null\",\"file2\":\"/dev/null\",\"file1_length\":0,"
     "\"file2_length\":0,\"start\":0,\"end\":0,\"differences\":0,\"complete\":true}}\n",
     "", 0},
    {"/dev/null against a file", "\"$D\" --format=plain /dev/null one.bin", "",
     "duoscan: EOF on '/dev/null' at offset 0\n", 1},
    {"/dev/null against a file, --quiet", "\"$D\" --quiet one.bin /dev/null", "", "", 1},
    {"a shorter stream", "\"$D\" --format=ranges one.bin <(cat short.bin)", "",
     "duoscan: EOF on '/dev/fd/63' at offset 25000\n", 1},
    // The stream is read no further than the shorter file: its length is not known.
    {"a longer stream not read to its end", "\"$D\" --format=json short.bin <(cat big.bin)",
     "{\"summary\":{\"file1\":\"short.bin\",\"file2\":\"/dev/fd/63\",\"file1_length\":25000,"
     "\"file2_length\":null,\"start\":0,\"end\":25000,\"differences\":0,\"complete\":true}}\n",
     "duoscan: EOF on 'short.bin' at offset 25000\n", 1},
    {"/S and /E on a stream", "\"$D\" --format=ranges one.bin <(cat two.bin) /S:19000 /E:19999", "",
     "", 0},
    {"/S and /E around the difference",
     "\"$D\" --format=ranges <(cat one.bin) <(cat two.bin) /S:20000 /E:20000", "20000 20000 1\n",
     "", 1},
    // A stream named twice is read once, for both sides: equal.
    {"- twice", "\"$D\" --format=json - - <one.bin",
     "{\"summary\":{\"file1\":\"-\",\"file2\":\"-\",\"file1_length\":30000,"
     "\"file2_length\":30000,\"start\":0,\"end\":30000,\"differences\":0,\"complete\":true}}\n",
     "", 0},
    {"- and /dev/stdin, one pipe", "cat two.bin | \"$D\" --format=ranges - /dev/stdin", "", "", 0},
    {"- and /dev/stdin, a file", "\"$D\" --format=ranges - /dev/stdin <two.bin", "", "", 0},
    // Standard input closed is no empty file: it cannot be read, as cmp says too.
    {"- with standard input closed", "\"$D\" --quiet one.bin - <&-", "",
     "duoscan: cannot open '-': Bad file descriptor\n", 2},
    {"/dev/stdin with standard input closed", "\"$D\" --format=plain /dev/stdin one.bin <&-", "",
     "duoscan: cannot open '/dev/stdin': Bad file descriptor\n", 2},
    {"a FIFO twice, --quiet", "mkfifo f; cat two.bin >f & \"$D\" --quiet f f; s=$?; wait; exit $s",
     "", "", 0},
    // The classic report shows lengths before it starts: it refuses a stream, and says why
    // after the run.
    {"the classic report refuses a pipe", "\"$D\" one.bin <(cat two.bin)",
     banner + "ERROR!  CAN'T OPEN FILE2 '/dev/fd/63' - TRY AGAIN...\r\n", pipe_refused, 0},
    {"the classic report refuses a pipe, --exit-code", "\"$D\" --exit-code one.bin <(cat two.bin)",
     banner + "ERROR!  CAN'T OPEN FILE2 '/dev/fd/63' - TRY AGAIN...\r\n", pipe_refused, 2},
    {"the classic report has no file -", "\"$D\" --exit-code one.bin - <two.bin",
     banner + "ERROR!  CAN'T OPEN FILE2 '-' - TRY AGAIN...\r\n",
     "duoscan: cannot open '-': No such file or directory; a classic run needs files with a "
     "length; --format and --quiet read streams, standard input as -\n",
     2},
    {"the classic report refuses /dev/null", "\"$D\" /dev/null one.bin",
     banner + "\aERROR!  CAN'T OPEN FILE1 '/dev/null' - TRY AGAIN...\r\n",
     "duoscan: '/dev/null' is a character device: a classic run needs files with a length; "
     "--format and --quiet read streams\n",
     0},
};

// Runs the script in bash in dir, duoscan as "$D".
RunResult run_script_in(const TempDir& dir, const std::string& script,
                        std::vector<std::string> environment = {}) {
  RunRequest request;
  request.launcher = {"/bin/bash", "-c", "D=\"$0\"; " + script};
  request.environment = std::move(environment);
  return run_in(dir, std::move(request));
}

class StreamTest : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override {
    std::string one = varied(30000);
    dir.make_file("one.bin", one);
    dir.make_file("big.bin", varied(1000000));
    dir.make_file("short.bin", one.substr(0, 25000));
    one[20000] = 'H';
    dir.make_file("two.bin", one);
  }

  // Runs the script in bash in the test's folder, duoscan as "$D".
  RunResult run_script(const std::string& script, std::vector<std::string> environment = {}) {
    return run_script_in(dir, script, std::move(environment));
  }

  TempDir dir;
};

TEST_P(StreamTest, ScriptModesReadStreamsTheClassicReportSaysWhy) {
  const StreamCase& c = GetParam();
  RunResult result = run_script(c.script);
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_EQ(result.exit_status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, ::testing::ValuesIn(stream_cases),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

struct InputNamedCase {
  const char* name;
  // Runs duoscan as "$D" on esc.bin, 30000 bytes that are all ESC, read once more from
  // standard input.
  const char* script;
  const char* found;  // a line the whole comparison writes
};

void PrintTo(const InputNamedCase& c, std::ostream* os) {
  *os << c.name;
}

const InputNamedCase input_named_cases[] = {
    {"text map, - from a file", "\"$D\" --map=10x1 - esc.bin <esc.bin",
     "totals: 30000 bytes compared, 0 differ (0.00%), 0 in holes of both\n"},
    {"text map, - from a pipe", "cat esc.bin | \"$D\" --map=10x1 esc.bin -",
     "totals: 30000 bytes compared, 0 differ (0.00%), 0 in holes of both\n"},
    {"text map, /dev/stdin", "\"$D\" --map=10x1 esc.bin /dev/stdin <esc.bin",
     "totals: 30000 bytes compared, 0 differ (0.00%), 0 in holes of both\n"},
    {"text map and summary", "\"$D\" --map=10x1 --summary - esc.bin <esc.bin",
     "  file 1 length: 30000\n"},
    {"the classic report, /dev/stdin", "\"$D\" --exit-code esc.bin /dev/stdin <esc.bin",
     "No differences encountered ...\r\n"},
    {"the classic report, the redirected file's name",
     "\"$D\" --exit-code esc.bin esc.bin2 <esc.bin2", "No differences encountered ...\r\n"},
};

class InputNamedTest : public ::testing::TestWithParam<InputNamedCase> {
 protected:
  TempDir dir;
};

// A file read from standard input is no key input: its bytes are compared, none is taken
// for a key (an ESC that ends the run), and its end does not end the run.
TEST_P(InputNamedTest, AFileOnStandardInputGivesNoKeys) {
  const InputNamedCase& c = GetParam();
  dir.make_file("esc.bin", std::string(30000, '\x1b'));
  dir.make_file("esc.bin2", std::string(30000, '\x1b'));
  RunResult result = run_script_in(dir, c.script);
  EXPECT_NE(result.output.find(c.found), std::string::npos) << result.output;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Streams, InputNamedTest, ::testing::ValuesIn(input_named_cases),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

using StreamFailureTest = StreamTest;

// A stream that breaks off is an error with the name and the reason, never a short
// "equal": the listing stops there and the JSON summary says it is not complete.
TEST_F(StreamFailureTest, AStreamThatFailsIsAnError) {
  for (const char* format : {"ranges", "json"}) {
    SCOPED_TRACE(format);
    RunResult result =
        run_script(std::string("\"$D\" --format=") + format + " big.bin <(cat big.bin)",
                   failing_pipe_reads(EIO, 300000));
    const std::string prefix = "duoscan: read error in '/dev/fd/63' at offset ";
    EXPECT_EQ(result.errors.rfind(prefix, 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find(": Device I/O error\n"), std::string::npos) << result.errors;
    EXPECT_EQ(result.exit_status, 2);
    if (std::string(format) == "json") {
      EXPECT_NE(result.output.find("\"file2_length\":null,\"start\":0,\"end\":1000000,"
                                   "\"differences\":0,\"complete\":false,\"reached\":"),
                std::string::npos)
          << result.output;
    } else {
      EXPECT_EQ(result.output, "");
    }
  }
}

}  // namespace
}  // namespace e2e
