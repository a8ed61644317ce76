// End to end: standard output closed (`>&-`) and standard error whose reader has gone, in
// each format and a classic run, held against the same run with both streams read.
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

struct ModeCase {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class StandardStreamsTest : public DuoscanTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // A pair of different lengths that differs before the shorter one ends: every mode has
  // a listing or a report, and the formats a note about the end of file.
  void SetUp() override {
    dir.make_file("one.bin", "abcdef");
    dir.make_file("two.bin", "abXdefgh");
  }

  RunRequest pair_request() {
    RunRequest asked = request(GetParam().options);
    asked.arguments.push_back("one.bin");
    asked.arguments.push_back("two.bin");
    return asked;
  }
};

// The note that cannot be written is dropped alone: standard output gets all of it, and
// the status is that of the run with standard error read.
TEST_P(StandardStreamsTest, StandardErrorWithoutAReaderLosesNothingElse) {
  RunResult normal = run_to_its_end(pair_request());
  RunRequest asked = pair_request();
  asked.errors_reader_gone = true;
  RunResult result = run_to_its_end(asked);
  EXPECT_FALSE(normal.output.empty());
  EXPECT_EQ(result.output, normal.output);
  EXPECT_EQ(result.exit_status, normal.exit_status);
}

struct ClosedCase {
  ModeCase mode;
  int status;
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
  *os << c.mode.name;
}

class ClosedOutputTest : public DuoscanTest, public ::testing::WithParamInterface<ClosedCase> {
 protected:
  RunResult run_pair(bool output_closed, const std::string& output_path) {
    RunRequest asked = request(GetParam().mode.options);
    asked.arguments.push_back("one.bin");
    asked.arguments.push_back("two.bin");
    asked.output_closed = output_closed;
    asked.output_path = output_path;
    return run_to_its_end(asked);
  }
};

// A closed standard output fails as a full disk does: the same lines on standard error,
// with its own reason, and the same status; --quiet writes nothing and does not notice.
TEST_P(ClosedOutputTest, IsAWriteFailureLikeAFullDisk) {
  dir.make_file("one.bin", "abcdef");
  dir.make_file("two.bin", "abXdefgh");
  RunResult full = run_pair(false, "/dev/full");
  RunResult closed = run_pair(true, "");
  std::string expected = full.errors;
  const std::string full_reason = "No space left on device";
  if (std::size_t at = expected.find(full_reason); at != std::string::npos)
    expected.replace(at, full_reason.size(), "Bad file descriptor");
  EXPECT_EQ(closed.errors, expected);
  EXPECT_EQ(closed.exit_status, GetParam().status);
  EXPECT_EQ(full.exit_status, GetParam().status);
  // Only --quiet has nothing to write.
  bool quiet_run = GetParam().mode.options == std::vector<std::string>{"--quiet"};
  bool told =
      closed.errors.find("the report is incomplete: Bad file descriptor\n") != std::string::npos;
  EXPECT_EQ(told, !quiet_run) << closed.errors;
}

const ModeCase classic{"Classic", {}};
const ModeCase classic_exit_code{"ClassicExitCode", {"--exit-code"}};
const ModeCase quiet{"Quiet", {"--quiet"}};
const ModeCase plain{"Plain", {"--format=plain"}};
const ModeCase ranges{"Ranges", {"--format=ranges"}};
const ModeCase json{"Json", {"--format=json"}};

INSTANTIATE_TEST_SUITE_P(Modes, StandardStreamsTest,
                         ::testing::Values(classic, classic_exit_code, plain, ranges, json),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Modes, ClosedOutputTest,
                         ::testing::Values(ClosedCase{classic, 0}, ClosedCase{classic_exit_code, 2},
                                           ClosedCase{quiet, 1}, ClosedCase{plain, 2},
                                           ClosedCase{ranges, 2}, ClosedCase{json, 2}),
                         [](const auto& info) { return std::string(info.param.mode.name); });

}  // namespace
}  // namespace e2e
