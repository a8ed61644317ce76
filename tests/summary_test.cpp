// End to end: --summary after the classic report, after the map, in the JSON summary line
// and on standard error beside a listing in lines; nothing with --quiet.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

class SummaryTest : public DuoscanTest {
 protected:
  // 5000 bytes each; file 2 differs in runs of 3 at 100, of 1 at 2000, of 7 at 4990 (the
  // last 3 of them past file 1's end, which is 4996 long here).
  void make_pair() {
    std::string a(4996, 'a');
    std::string b(5000, 'a');
    for (int i = 100; i < 103; ++i)
      b[i] = 'b';
    b[2000] = 'b';
    for (int i = 4990; i < 5000; ++i)
      b[i] = 'c';
    dir.make_file("one.bin", a);
    dir.make_file("two.bin", b);
  }
};

// The summary's lines but the time's, which no run can know before.
std::string without_time(const std::string& text) {
  std::size_t time = text.rfind("  time: ");
  return time == std::string::npos ? text : text.substr(0, time);
}

TEST_F(SummaryTest, AfterTheClassicReportItsLinesTellTheTotals) {
  make_pair();
  std::string plain = run({"one.bin", "two.bin"}).output;
  std::string summed = run({"--summary", "one.bin", "two.bin"}).output;
  // The report as it is, then the summary.
  ASSERT_TRUE(summed.starts_with(plain)) << summed;
  std::string summary = summed.substr(plain.size());
  EXPECT_EQ(without_time(summary),
            "\r\nSummary\r\n"
            "  bytes compared: 4996\r\n"
            "  skipped as holes: 0\r\n"
            "  bytes that differ: 10 (0.20%)\r\n"
            "  runs of differing bytes: 3\r\n"
            "  longest run: 6 at offset 4990\r\n"
            "  first difference: 100\r\n"
            "  last difference: 4995\r\n"
            "  file 1 length: 4996\r\n"
            "  file 2 length: 5000\r\n");
  EXPECT_TRUE(summary.ends_with(" s\r\n") || summary.find(" s, ") != std::string::npos) << summary;
}

TEST_F(SummaryTest, InJsonTheyAreFieldsOfTheSummaryLine) {
  make_pair();
  RunResult result = run_to_its_end(request({"--summary", "--format=json", "one.bin", "two.bin"}));
  EXPECT_EQ(result.exit_status, 1);
  std::size_t last_line = result.output.rfind("{\"summary\"");
  ASSERT_NE(last_line, std::string::npos);
  std::string summary = result.output.substr(last_line);
  // The fields it has without --summary come first, as they are.
  EXPECT_NE(summary.find("\"differences\":10,\"complete\":true,\"compared\":4996,\"holes\":0,"
                         "\"differing_bytes\":10,\"runs\":3,\"longest_run\":{\"offset\":4990,"
                         "\"length\":6},\"first_difference\":100,\"last_difference\":4995,"
                         "\"milliseconds\":"),
            std::string::npos)
      << summary;
  // Each difference listed as before.
  EXPECT_EQ(result.output.find("{\"offset\":4995,\"file1\":97,\"file2\":99}\n"),
            last_line - std::string("{\"offset\":4995,\"file1\":97,\"file2\":99}\n").size());
}

TEST_F(SummaryTest, BesideAListingInLinesTheyGoToStandardError) {
  make_pair();
  RunResult result =
      run_to_its_end(request({"--summary", "--format=ranges", "one.bin", "two.bin"}));
  EXPECT_EQ(result.output, "100 102 3\n2000 2000 1\n4990 4995 6\n");
  EXPECT_NE(result.errors.find("duoscan: Summary\nduoscan:   bytes compared: 4996\n"),
            std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("duoscan:   runs of differing bytes: 3\n"), std::string::npos);
}

TEST_F(SummaryTest, QuietStillWritesNothing) {
  make_pair();
  RunResult result = run_to_its_end(request({"--summary", "--quiet", "one.bin", "two.bin"}));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "");
}

TEST_F(SummaryTest, AfterTheMapAndWithHolesPassedOver) {
  constexpr std::int64_t size = 4 << 20;
  dir.make_sparse("one.bin", size);
  dir.make_sparse("two.bin", size);
  if (dir.first_hole("one.bin") != 0) GTEST_SKIP() << "this file system does not report holes";
  // The same data at the front and at 3 MiB, a run of 5 differing bytes at 3 MiB + 10.
  dir.write_at("one.bin", 0, std::string(20000, 'a'));
  dir.write_at("two.bin", 0, std::string(20000, 'a'));
  dir.write_at("one.bin", 3 << 20, std::string(20000, 'a'));
  dir.write_at("two.bin", 3 << 20, std::string(10, 'a') + "bbbbb" + std::string(19985, 'a'));
  RunResult result = run_to_its_end(request({"--summary", "--map=8x1", "one.bin", "two.bin"}));
  std::size_t summary = result.output.find("\nSummary\n");
  ASSERT_NE(summary, std::string::npos) << result.output;
  // The map first, then the summary.
  EXPECT_TRUE(result.output.starts_with("map of 'one.bin' <vs> 'two.bin'"));
  std::string lines = result.output.substr(summary);
  EXPECT_NE(lines.find("  runs of differing bytes: 1\n  longest run: 5 at offset 3145738\n"),
            std::string::npos)
      << lines;
  // Most of the 4 MiB is holes in both, passed over; the data and the windows around it
  // compared.
  std::size_t holes_at = lines.find("  skipped as holes: ");
  ASSERT_NE(holes_at, std::string::npos);
  std::int64_t holes = std::stoll(lines.substr(holes_at + 20));
  std::int64_t compared = std::stoll(lines.substr(lines.find("  bytes compared: ") + 18));
  EXPECT_EQ(holes + compared, size);
  EXPECT_GT(holes, size - 200000);
}

}  // namespace
}  // namespace e2e
