// End to end: a file cut while duoscan compares it. The run is stopped at a known read (a
// small library loaded with LD_PRELOAD stops it), the file is cut, and the run goes on: the
// bytes it lost are never compared as zeros, and every mode says the file ended.
#include <unistd.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/duoscan_test.h"
#include "support/read_faults.h"

namespace e2e {
namespace {

constexpr std::int64_t data_length = 1 << 20;  // data, the same in both files
constexpr std::int64_t length = 4 << 20;       // then zeros up to this length
constexpr std::int64_t cut_length = 3 << 20;   // one.bin is cut to this while stopped

const std::string ended_line =
    "duoscan: 'one.bin' ended at offset 3145728 during the run; "
    "it was 4194304 bytes at the start\n";

struct ModeCase {
  const char* name;
  std::vector<std::string> options;
  int status;
};

struct ZerosCase {
  const char* name;
  bool sparse;  // the zeros are a hole, which the scan asks about instead of reading
  // The run stops before its first read (or, for a hole, the question about holes) from
  // here on. A hole's stop is not at a read: one made beside the scan, ahead of it, could
  // stop the run after the scan has asked about the hole.
  std::int64_t stop_at;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

void PrintTo(const ZerosCase& c, std::ostream* os) {
  *os << c.name;
}

class CutFileRun : public DuoscanTest {
 protected:
  // one.bin and two.bin: the same megabyte of data, then zeros, written or a hole.
  void make_pair(bool sparse) {
    std::string data(static_cast<std::size_t>(data_length), '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<char>(i * 131 + (i >> 9));
    for (const char* name : {"one.bin", "two.bin"}) {
      if (sparse) {
        dir.make_sparse(name, length);
        dir.write_at(name, 0, data);
      } else {
        dir.make_file(name, data + std::string(static_cast<std::size_t>(length - data_length), 0));
      }
    }
  }

  // Runs duoscan on the pair, cutting one.bin while the run is stopped; with_output:
  // standard error goes to standard output's pipe, in the order both were written.
  RunResult run_with_cut(const std::vector<std::string>& options, const ZerosCase& zeros,
                         bool with_output = false) {
    const std::int64_t stop_at = zeros.stop_at;
    RunRequest asked = request(options);
    asked.errors_with_output = with_output;
    asked.arguments.push_back("one.bin");
    asked.arguments.push_back("two.bin");
    asked.environment = zeros.sparse ? stop_seeking_at(stop_at) : stop_reading_at(stop_at);
    RunningDuoscan running(asked);
    RunResult result;
    if (!running.wait_until_stopped(20000)) {
      ADD_FAILURE() << "duoscan did not stop at offset " << stop_at;
      return result;
    }
    EXPECT_EQ(::truncate(dir.path_of("one.bin").c_str(), cut_length), 0);
    running.resume();
    result.exited = running.wait_for_exit(20000);
    running.read_to_the_end(5000);
    result.exit_status = running.exit_status();
    result.output = running.output();
    result.errors = running.errors();
    return result;
  }
};

class CutFileTest : public CutFileRun,
                    public ::testing::WithParamInterface<std::tuple<ZerosCase, ModeCase>> {};

// The zeros as written bytes are read, as a hole they are asked about: both meet the cut.
TEST_P(CutFileTest, TheRunSaysWhereTheFileEndedAndComparesNothingPastIt) {
  const auto& [zeros, mode] = GetParam();
  make_pair(zeros.sparse);
  RunResult result = run_with_cut(mode.options, zeros);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, mode.status);
  EXPECT_EQ(result.errors, ended_line);
  std::string mode_name = mode.name;
  if (mode_name == "Quiet") {
    EXPECT_EQ(result.output, "");
  } else if (mode_name == "Json") {
    // Every offset below where it came to was compared: at least up to the stop, and no
    // further than the cut.
    const std::string before =
        "{\"summary\":{\"file1\":\"one.bin\",\"file2\":\"two.bin\",\"file1_length\":4194304,"
        "\"file2_length\":4194304,\"start\":0,\"end\":4194304,\"differences\":0,"
        "\"complete\":false,\"reached\":";
    const std::string after =
        ",\"error\":\"" + ended_line.substr(9, ended_line.size() - 10) + "\"}}\n";
    ASSERT_EQ(result.output.rfind(before, 0), 0u) << result.output;
    ASSERT_GT(result.output.size(), before.size() + after.size());
    ASSERT_EQ(result.output.substr(result.output.size() - after.size()), after) << result.output;
    std::int64_t reached = std::stoll(result.output.substr(before.size()));
    EXPECT_GE(reached, zeros.stop_at);
    EXPECT_LE(reached, cut_length);
  } else {
    // The header, and nothing after it: no "No differences encountered ...".
    EXPECT_EQ(result.output, pair_header(" 0 (FIRST byte)", " 4194304 (LAST byte)"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CutFileTest,
    ::testing::Combine(::testing::Values(ZerosCase{"WrittenZeros", false, 2 << 20},
                                         ZerosCase{"Hole", true, data_length}),
                       ::testing::Values(ModeCase{"Quiet", {"--quiet"}, 2},
                                         ModeCase{"Json", {"--format=json"}, 2},
                                         ModeCase{"Classic", {}, 0},
                                         ModeCase{"ClassicExitCode", {"--exit-code"}, 2})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// Stopped past the cut, the run's next read finds no byte at all: the line tells where the
// file ends now, not where the run had come to.
TEST_F(CutFileRun, PastTheCutTheLineTellsWhereTheFileEndsNow) {
  for (const char* option : {"--quiet", "--exit-code"}) {
    SCOPED_TRACE(option);
    make_pair(false);
    RunResult result =
        run_with_cut({option}, ZerosCase{"WrittenZeros", false, cut_length + (512 << 10)});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.errors, ended_line);
  }
}

const ZerosCase zeros_cases[] = {{"WrittenZeros", false, 2 << 20}, {"Hole", true, data_length}};

class CutHexRowsTest : public CutFileRun, public ::testing::WithParamInterface<ZerosCase> {};

// A difference in the last window that is whole below the cut: its rows, made as the scan
// went, are written before the line that says the file ended.
TEST_P(CutHexRowsTest, TheRowsMadeBeforeTheCutAreWrittenThenTheLine) {
  make_pair(GetParam().sparse);
  // In the window from 3130000, which the cut at 3145728 leaves whole; the next is cut.
  dir.write_at("two.bin", 3139992, "X");
  RunResult result = run_with_cut({"--format=hex"}, GetParam(), true);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 2);
  const std::string zeros = "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|";
  EXPECT_EQ(result.output,
            "002FE970  " + zeros + "  " + zeros + "\n" +  //
                "002FE980  " + zeros + "  " + zeros + "\n" +
                "002FE990  00 00 00 00 00 00 00 00  00*00 00 00 00 00 00 00  |................|"
                "  00 00 00 00 00 00 00 00  58*00 00 00 00 00 00 00  |........X.......|\n" +
                ended_line);
}

INSTANTIATE_TEST_SUITE_P(Zeros, CutHexRowsTest, ::testing::ValuesIn(zeros_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
