/*
 * Drives the two layers that turn an escaping exception into a report and an exit status. The
 * first suite runs run_sequence_guarded over in-memory files rigged to fail at a chosen operation,
 * then compares console bytes, error lines, status, closed descriptors and leftover keys with a
 * table. The second hands end_every_way a callback that throws or returns, with a pipe as the
 * report's descriptor so that the bytes can be read back. Between them last_report is checked
 * directly for plain, exit-code and quiet options.
 */
#include "run/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "compare/memory_files_test_support.h"
#include "device/console.h"
#include "device/scripted_keyboard_test_support.h"
#include "device/string_sink_test_support.h"
#include "platform/verify.h"

namespace run {
namespace {

// Not one of the failures that the run knows: nothing catches it on the way.
struct Fault {};

// The point of failure decides how much is already open and printed: open_of_file2 strikes with
// a.bin open, the others later in the run.
enum class FaultAt { open_of_file2, length, read, check_in_read };

// Where the check that fails in a read stands.
const unsigned failed_check_line = __LINE__;
// Holds the file name without a directory, although the check is given __FILE__. Built from the
// same constant that the check receives, so edits that move the line cannot break the expected
// text.
const std::string check_place = "program_test.cpp:" + std::to_string(failed_check_line);

// In-memory files whose operation at `at` throws a Fault, or fails a check.
class FaultyFiles final : public compare::FileLayer {
 public:
  explicit FaultyFiles(FaultAt at) : at_(at) { files.files = {{"a.bin", "abc"}, {"b.bin", "abd"}}; }
  platform::OpenResult open(const std::string& name, platform::OpenAs as) override {
    // Thrown before the inner layer is asked, so the refused open hands out no descriptor and
    // needs no close.
    if (at_ == FaultAt::open_of_file2 && name == "b.bin") throw Fault{};
    return files.open(name, as);
  }
  platform::LengthResult length(int fd) override {
    if (at_ == FaultAt::length) throw Fault{};
    return files.length(fd);
  }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    if (at_ == FaultAt::read) throw Fault{};
    // Passes the stored line instead of its own __LINE__, because the expected text must be known
    // outside this function. The condition is false only for check_in_read.
    platform::verify(at_ != FaultAt::check_in_read, __FILE__, failed_check_line);
    return files.read_at(fd, offset, buffer, size);
  }
  platform::ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) override {
    return files.read_next(fd, buffer, size);
  }
  void close(int fd) override { files.close(fd); }

  // Public so that the test can compare the descriptors given out with those closed.
  compare::MemoryFileLayer files;

 private:
  FaultAt at_;
};

Options exit_code() {
  Options options;
  options.exit_code = true;
  return options;
}

Options quiet() {
  Options options;
  options.quiet = true;
  return options;
}

struct EscapeCase {
  const char* name;
  FaultAt at;
  Options options;
  bool interactive;
  std::string output_end;  // the last bytes on the console
  std::string errors;      // the error lines
  int status;
};

const std::string report_line = "\r\nInternal error in run_sequence\r\n";
const std::string hint_line = "ESC> anytime to ABORT program...\r\n\r\n";

// Must stay below check_place, report_line and hint_line: namespace-scope objects of one source
// file are initialised in order of definition, and the rows copy those strings. The fault marks
// the outcome as trouble in every row, but the status is 2 only where the options ask for one, as
// with exit_code or quiet; the plain rows end with 0.
const EscapeCase escape_cases[] = {
    {"OpenRedirected", FaultAt::open_of_file2, Options{}, false, report_line, "", 0},
    {"LengthRedirected", FaultAt::length, Options{}, false, "'\r\n\r\n" + report_line, "", 0},
    {"ReadRedirected", FaultAt::read, Options{}, false, hint_line + report_line, "", 0},
    {"ReadInteractive", FaultAt::read, Options{}, true,
     report_line + "\r\nHit any key to return to system\r\n", "", 0},
    {"ReadWithExitCode", FaultAt::read, exit_code(), false, hint_line + report_line, "", 2},
    {"ReadQuiet", FaultAt::read, quiet(), false, "", "duoscan: internal error\n", 2},
    // A failed check names its own place.
    {"CheckRedirected", FaultAt::check_in_read, Options{}, false,
     hint_line + "\r\nInternal error in " + check_place + "\r\n", "", 0},
    {"CheckQuiet", FaultAt::check_in_read, quiet(), false, "",
     "duoscan: internal error in " + check_place + "\n", 2},
};

class EscapedFaultTest : public testing::TestWithParam<EscapeCase> {};

// However far the run got, the fault ends it as a fatal failure: its report, every file
// opened closed, trouble in the status, and nothing left to escape further.
TEST_P(EscapedFaultTest, EndsTheRunThroughTheFatalReportWithTheFilesClosed) {
  const EscapeCase& c = GetParam();
  device::StringSink output;
  device::StringSink errors;
  // A single key: the interactive report uses it up, and in the other rows it must still be there
  // at the end.
  device::ScriptedKeyboard keyboard({'x'});
  FaultyFiles files(c.at);
  RunOutcome outcome;
  {
    device::Console console(output);
    // The last member takes the error lines, so the quiet rows can be checked without touching the
    // process's own standard error.
    RunIo io{console, keyboard, files, c.interactive, &errors};
    ASSERT_NO_THROW(outcome =
                        run_sequence_guarded(Arguments{c.options, {"a.bin", "b.bin"}, ""}, io));
  }

  // Guards the subtraction below: the sizes are unsigned, so a shorter output would wrap round and
  // make substr throw instead of failing with the output shown.
  ASSERT_GE(output.bytes.size(), c.output_end.size()) << output.bytes;
  EXPECT_EQ(output.bytes.substr(output.bytes.size() - c.output_end.size()), c.output_end);
  // First and last occurrence coincide, so the report is not written twice; in the quiet rows both
  // are npos, which is equal too.
  EXPECT_EQ(output.bytes.find("Internal error"), output.bytes.rfind("Internal error"));
  // A run for scripts writes nothing on the console.
  EXPECT_EQ(output.bytes.empty(), c.options.for_scripts());
  EXPECT_EQ(errors.bytes, c.errors);
  EXPECT_EQ(exit_status(c.options, outcome), c.status);
  // Every descriptor the layer gave out, from 100 on, is closed once.
  std::vector<int> given(static_cast<std::size_t>(files.files.open_count));
  // With two files opened this gives 100, 101. The closed list is sorted because the order of
  // closing does not matter, while a missing or repeated close still makes the lists differ.
  std::iota(given.begin(), given.end(), 100);
  std::vector<int> closed = files.files.closed;
  std::sort(closed.begin(), closed.end());
  EXPECT_EQ(closed, given);
  // The interactive report waits for its key; the others take none.
  EXPECT_EQ(keyboard.keys.empty(), c.interactive);
}

INSTANTIATE_TEST_SUITE_P(Places, EscapedFaultTest, testing::ValuesIn(escape_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Plain and exit-code options share descriptor and text and differ only in status, 0 against 2;
// quiet moves the report to standard error as well.
TEST(LastReportTest, GoesWhereTheRunWritesItsReportWithTheStatusOfTrouble) {
  LastReport classic = last_report(Options{});
  EXPECT_EQ(classic.fd, 1);
  EXPECT_EQ(classic.text, "\r\nInternal error in run_program\r\n");
  EXPECT_EQ(classic.status, 0);
  LastReport with_exit_code = last_report(exit_code());
  EXPECT_EQ(with_exit_code.fd, 1);
  EXPECT_EQ(with_exit_code.text, classic.text);
  EXPECT_EQ(with_exit_code.status, 2);
  LastReport for_scripts = last_report(quiet());
  EXPECT_EQ(for_scripts.fd, 2);
  EXPECT_EQ(for_scripts.text, "duoscan: internal error\n");
  EXPECT_EQ(for_scripts.status, 2);
}

// The report is read back from a pipe.
std::string drained(int fd) {
  std::string bytes;
  std::array<char, 256> buffer{};
  // Ends at 0, which a pipe returns only once every write end is closed, or at an error.
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  return bytes;
}

struct WayOutCase {
  const char* name;
  bool throws;
  std::string written;
  int status;
};

// The statuses differ on purpose: 7 can come only from the LastReport and 1 only from the
// callback, so a mix-up of the two shows.
const WayOutCase way_out_cases[] = {
    {"FaultIsToldAsItStandsWithItsStatus", true, "last words", 7},
    {"ReturnWritesNothingAndKeepsTheRunsStatus", false, "", 1},
};

class EveryWayOutTest : public testing::TestWithParam<WayOutCase> {};

TEST_P(EveryWayOutTest, EndsWithTheStatusOfHowTheRunEnded) {
  const WayOutCase& c = GetParam();
  std::array<int, 2> pipe_fds{};
  ASSERT_EQ(pipe(pipe_fds.data()), 0);
  platform::TerminalSession terminal;
  bool ran = false;
  // The pipe is read only after this returns, which works because the few bytes written fit in its
  // buffer.
  int status = end_every_way(terminal, {pipe_fds[1], "last words", 7}, [&ran, &c]() -> int {
    ran = true;
    if (c.throws) throw Fault{};
    return 1;
  });
  // Must come before drained, whose last read would otherwise wait forever on a write end this
  // process still holds.
  close(pipe_fds[1]);
  EXPECT_TRUE(ran);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(drained(pipe_fds[0]), c.written);
  close(pipe_fds[0]);
}

INSTANTIATE_TEST_SUITE_P(Runs, EveryWayOutTest, testing::ValuesIn(way_out_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace run
