// End to end: standard output and standard error on one pipe, as `2>&1` gives them to a
// terminal. The lines a run tells on standard error at its end (the end of the shorter
// file, the summary of a listing) come after everything it wrote on standard output.
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

struct OrderCase {
  const char* name;
  std::vector<std::string> options;
  bool big;          // one.bin and two.bin of some MiB that differ in every other byte
  std::string head;  // what the combined output begins with
  std::string tail;  // what it ends with
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class StreamOrderTest : public DuoscanTest, public ::testing::WithParamInterface<OrderCase> {};

const std::string eof_small = "duoscan: EOF on 'one.bin' at offset 4\n";
constexpr std::int64_t big_length = 3 << 20;
const std::string eof_big =
    "duoscan: EOF on 'one.bin' at offset " + std::to_string(big_length) + "\n";

// "abcd" against "abXde": the row of the four bytes both files hold.
const std::string hex_row = "00000000  61 62 63*64 " + std::string(38, ' ') + "|abcd" +
                            std::string(12, ' ') + "|  61 62 58*64 " + std::string(38, ' ') +
                            "|abXd" + std::string(12, ' ') + "|\n";

TEST_P(StreamOrderTest, StandardErrorsClosingLinesComeLast) {
  const OrderCase& c = GetParam();
  if (c.big) {
    std::string one(big_length, 'a');
    std::string two = one + "z";
    for (std::int64_t i = 0; i < big_length; i += 2)
      two[static_cast<std::size_t>(i)] = 'b';
    dir.make_file("one.bin", one);
    dir.make_file("two.bin", two);
  } else {
    dir.make_file("one.bin", "abcd");
    dir.make_file("two.bin", "abXde");
  }
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {"one.bin", "two.bin"});
  RunRequest asked = request(arguments);
  asked.errors_with_output = true;
  asked.timeout_seconds = 60;
  RunResult result = run_to_its_end(asked);
  const std::string& out = result.output;
  EXPECT_TRUE(out.starts_with(c.head)) << out.substr(0, 400);
  ASSERT_TRUE(out.ends_with(c.tail)) << out.substr(out.size() > 1000 ? out.size() - 1000 : 0);
  // From standard error's first line on, nothing of standard output: no row, no line of
  // the listing or the report comes after it.
  std::size_t first_error = out.find("duoscan: ");
  ASSERT_NE(first_error, std::string::npos);
  EXPECT_TRUE(first_error == 0 || out[first_error - 1] == '\n');
  for (std::size_t at = first_error; at < out.size(); at = out.find('\n', at) + 1) {
    ASSERT_EQ(out.compare(at, 9, "duoscan: "), 0)
        << "standard output after standard error's lines:\n"
        << out.substr(at, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StreamOrderTest,
    ::testing::Values(
        OrderCase{"Hex", {"--format=hex"}, false, hex_row + eof_small, eof_small},
        OrderCase{"Plain", {"--format=plain"}, false, "2 2 63 58\n" + eof_small, eof_small},
        OrderCase{"Ranges", {"--format=ranges"}, false, "2 2 1\n" + eof_small, eof_small},
        OrderCase{"Json",
                  {"--format=json"},
                  false,
                  "{\"offset\":2,\"file1\":99,\"file2\":88}\n{\"summary\":",
                  "}}\n" + eof_small},
        OrderCase{"PlainSummary",
                  {"--format=plain", "--summary"},
                  false,
                  "2 2 63 58\nduoscan: Summary\n",
                  eof_small},
        OrderCase{"Classic", {}, false, "\r\nDUOSCAN v1.00", "\r\n" + eof_small},
        OrderCase{"HexBig", {"--format=hex"}, true, "00000000  61*61 61*61", "|\n" + eof_big},
        OrderCase{"PlainBig", {"--format=plain"}, true, "0 0 61 62\n", "\n" + eof_big},
        OrderCase{"RangesBig", {"--format=ranges"}, true, "0 0 1\n", "\n" + eof_big}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
