// End to end: a read that fails after the open sequence, made to fail by a small library
// loaded with LD_PRELOAD. The run ends with the fatal report, the message telling the kind
// of failure, and nothing of the run follows it.
#include <cerrno>
#include <ostream>
#include <string>

#include "support/duoscan_test.h"
#include "support/read_faults.h"

namespace e2e {
namespace {

struct FailureClass {
  const char* name;
  int error;
  const char* message;
};

void PrintTo(const FailureClass& c, std::ostream* os) {
  *os << c.name;
}

const std::string fatal_start = "\r\nDevice I/O error in read_window of FILE1 at offset ";

class InjectedReadFailureTest : public DuoscanTest {
 protected:
  // Runs one.bin against two.bin; every read from from_offset on fails with error.
  std::string run_failing(int error, std::int64_t from_offset) {
    RunRequest failing = request({"one.bin", "two.bin"});
    failing.environment = failing_reads(error, from_offset);
    return run_as(failing).output;
  }

  // What follows before: the fatal report of a failed read of file 1 at an offset of at
  // least from_offset, and nothing after it.
  static ::testing::AssertionResult ends_with_fatal_report(const std::string& output,
                                                           const std::string& before,
                                                           std::int64_t from_offset) {
    if (output.compare(0, before.size() + fatal_start.size(), before + fatal_start) != 0)
      return ::testing::AssertionFailure() << "the report does not follow:\n" << output;
    std::string rest = output.substr(before.size() + fatal_start.size());
    std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || rest.substr(digits) != "\r\n")
      return ::testing::AssertionFailure() << "more than the report:\n" << rest;
    if (std::stoll(rest.substr(0, digits)) < from_offset)
      return ::testing::AssertionFailure() << "a read before the failing offset failed: " << rest;
    return ::testing::AssertionSuccess();
  }
};

class InjectedReadFailureClassTest : public InjectedReadFailureTest,
                                     public ::testing::WithParamInterface<FailureClass> {};

// The very first read, of file 1 at offset 0: the report follows the header.
TEST_P(InjectedReadFailureClassTest, FirstReadEndsWithItsMessage) {
  dir.make_file("one.bin", "abcdef");
  dir.make_file("two.bin", "abcdeX");
  EXPECT_EQ(run_failing(GetParam().error, 0), pair_header(" 0 (FIRST byte)", " 6 (LAST byte)") +
                                                  "\r\n" + GetParam().message +
                                                  " in read_window of FILE1 at offset 0\r\n");
}

// Which error gives which message is the table of the file layer's tests; here, that a
// real read's error reaches it.
INSTANTIATE_TEST_SUITE_P(Classes, InjectedReadFailureClassTest,
                         ::testing::Values(FailureClass{"DeviceIoError", EIO, "Device I/O error"},
                                           FailureClass{"AccessRefused", EACCES,
                                                        "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two files of 1 MB that differ at offsets 5 and 150 and near their end: the lines of the
// first window come, then a later window cannot be read and the run ends there.
TEST_F(InjectedReadFailureTest, FailureAfterDifferenceLinesEndsBeforeTheNextLine) {
  std::string bytes(1 << 20, 'a');
  dir.make_file("two.bin", bytes);
  bytes[5] = 'x';
  bytes[150] = 'y';
  bytes[bytes.size() - 1] = 'z';
  dir.make_file("one.bin", bytes);
  EXPECT_TRUE(ends_with_fatal_report(summarized(run_failing(EIO, 1000)),
                                     pair_header(" 0 (FIRST byte)", " 1048576 (LAST byte)") +
                                         line_of(5, 'x', 'a') + line_of(150, 'y', 'a'),
                                     1000));
}

// Equal files whose later windows cannot be read: no "No differences encountered ...".
TEST_F(InjectedReadFailureTest, FailureInEqualFilesReportsNoDifferenceSummary) {
  dir.make_file("one.bin", std::string(1 << 20, 'z'));
  dir.make_file("two.bin", std::string(1 << 20, 'z'));
  EXPECT_TRUE(ends_with_fatal_report(run_failing(EIO, 1),
                                     pair_header(" 0 (FIRST byte)", " 1048576 (LAST byte)"), 1));
}

}  // namespace
}  // namespace e2e
