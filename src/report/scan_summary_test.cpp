/*
 * Feeds a ScanSummary stretches, holes and an end as a scan would and compares its counts with
 * totals worked out by hand. summary_of() plays the scan: it cuts a made-up pair of files at given
 * offsets and moves a fake clock, so run counting across cuts is tested without reading files. The
 * remaining tests give ready counts to the text and JSON functions and check their wording, the
 * missing values and the rounding.
 */
#include "report/scan_summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace report {
namespace {

// file 2 against a file 1 of 'a's, told as the scan tells it: stretches cut at the given
// offsets (a run may go on across a cut), [holes_from, holes_to) passed over as holes.
SummaryCounts summary_of(const std::string& file2, std::vector<std::int64_t> cuts,
                         std::int64_t holes_from = -1, std::int64_t holes_to = -1,
                         std::int64_t data_end = -1) {
  std::string file1(file2.size(), 'a');
  auto length = static_cast<std::int64_t>(file2.size());
  std::int64_t now = 1000;
  // The clock reads now by reference, so setting it to 3500 before ended() makes the elapsed time
  // 3500 - 1000 = 2500.
  ScanSummary summary(data_end < 0 ? length : data_end, [&now] { return now; });
  // The length as a last cut brings in the tail, or the whole file when no cuts are given.
  cuts.push_back(length);
  std::int64_t from = 0;
  for (std::int64_t cut : cuts) {
    // The hole is told only when a stretch starts exactly at holes_from, so the caller must put a
    // cut there unless it is 0.
    if (from == holes_from) {
      summary.passed_holes(holes_from, holes_to);
      from = holes_to;
    }
    // Skips a cut that the hole has already covered, such as the one at 20 after a hole from 12 to
    // 20.
    if (cut <= from) continue;
    auto* bytes1 = reinterpret_cast<const unsigned char*>(file1.data()) + from;
    auto* bytes2 = reinterpret_cast<const unsigned char*>(file2.data()) + from;
    summary.compared(from, cut - from, bytes1, bytes2,
                     file1.substr(from, cut - from) == file2.substr(from, cut - from));
    from = cut;
  }
  now = 3500;
  summary.ended(Flow::range_done, length + 1);
  EXPECT_EQ(summary.elapsed_ms(), 2500);
  return summary.counts();
}

TEST(ScanSummaryTest, CountsTheRunsOnPairsWithKnownRuns) {
  struct Case {
    const char* name;
    std::string file2;
    std::vector<std::int64_t> cuts;
    // In the members' order: compared, holes, differing, runs, the longest run's offset and
    // length, first and last difference.
    SummaryCounts expected;
  };
  //                     0         1         2         3
  //                     0123456789012345678901234567890123456789
  const std::string runs = "aaXXaaaXXXXaXaaaaaaaaaaXXXXaaaaaaaaaaaaX";
  const Case cases[] = {
      {"equal", std::string(40, 'a'), {10, 20}, {40, 0, 0, 0, -1, 0, -1, -1}},
      {"runs in one stretch", runs, {}, {40, 0, 12, 5, 7, 4, 2, 39}},
      // The cut at 9 splits the longest run, the one at 24 another of the same length:
      // the first of the longest counts.
      {"runs cut across stretches", runs, {9, 24, 25, 39}, {40, 0, 12, 5, 7, 4, 2, 39}},
      {"all differ", std::string(30, 'b'), {7, 8, 20}, {30, 0, 30, 1, 0, 30, 0, 29}},
      {"one at each end", "b" + std::string(28, 'a') + "b", {1, 29}, {30, 0, 2, 2, 0, 1, 0, 29}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(summary_of(c.file2, c.cuts), c.expected) << c.name;
}

TEST(ScanSummaryTest, HolesEndARunAndArePassedOverUncompared) {
  // Differing bytes on both sides of a hole are two runs, however they touch it.
  std::string file2 = std::string(10, 'a') + "bb" + std::string(8, 'a') + "bb";
  // Offsets 0 to 11 and 20 to 21 are compared, 14 bytes in all; the runs at 10 and 20 touch the
  // hole from both sides.
  SummaryCounts counts = summary_of(file2, {12, 20}, 12, 20);
  EXPECT_EQ(counts.compared, 14);
  EXPECT_EQ(counts.holes, 8);
  EXPECT_EQ(counts.runs, 2);
  EXPECT_EQ(counts.differing, 4);
}

TEST(ScanSummaryTest, NothingPastTheShorterEndIsCounted) {
  // The scan reads the offset one past the shorter file's end, where it reads as 0.
  SummaryCounts counts = summary_of("aaabbb", {}, -1, -1, 4);
  EXPECT_EQ(counts.compared, 4);
  EXPECT_EQ(counts.differing, 1);
  EXPECT_EQ(counts.last_difference, 3);
}

TEST(ScanSummaryTest, TheLinesAndTheJsonMembersTellTheTotals) {
  // 11 of 48 is 22.916...%, cut to 22.91, and (48 + 1000) bytes in 2 seconds give 524 a second.
  SummaryCounts counts{48, 1000, 11, 6, 11, 4, 8, 23};
  std::vector<std::string> lines = summary_lines(counts, {48, 68, 2000});
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Summary", "  bytes compared: 48", "  skipped as holes: 1000",
                "  bytes that differ: 11 (22.91%)", "  runs of differing bytes: 6",
                "  longest run: 4 at offset 11", "  first difference: 8", "  last difference: 23",
                "  file 1 length: 48", "  file 2 length: 68", "  time: 2.000 s, 524 B/s"}));
  EXPECT_EQ(summary_json_fields(counts, {48, 68, 2000}),
            ",\"compared\":48,\"holes\":1000,\"differing_bytes\":11,\"runs\":6,"
            "\"longest_run\":{\"offset\":11,\"length\":4},\"first_difference\":8,"
            "\"last_difference\":23,\"milliseconds\":2000,\"bytes_per_second\":524");
  // Without differences the offsets stay -1, told as "none" in the lines and null in the JSON. An
  // elapsed time of 0 allows no rate, so the time line ends after the seconds.
  SummaryCounts none{10, 0, 0, 0, -1, 0, -1, -1};
  lines = summary_lines(none, {10, -1, 0});
  EXPECT_EQ(lines[3], "  bytes that differ: 0 (0.00%)");
  EXPECT_EQ(lines[5], "  longest run: none");
  EXPECT_EQ(lines[6], "  first difference: none");
  EXPECT_EQ(lines[9], "  file 2 length: not known");
  EXPECT_EQ(lines[10], "  time: 0.000 s");
  EXPECT_EQ(summary_json_fields(none, {10, 10, 0}),
            ",\"compared\":10,\"holes\":0,\"differing_bytes\":0,\"runs\":0,\"longest_run\":null,"
            "\"first_difference\":null,\"last_difference\":null,\"milliseconds\":0,"
            "\"bytes_per_second\":null");
}

TEST(ShareTextTest, RoundsDownSoThatOnlyAllIsAHundred) {
  EXPECT_EQ(share_text(0, 0), "0.00%");
  EXPECT_EQ(share_text(1, 3), "33.33%");
  EXPECT_EQ(share_text(2, 3), "66.66%");
  // 9999.9 hundredths are cut to 9999; rounding to the nearest would claim that all bytes differ.
  EXPECT_EQ(share_text(99999, 100000), "99.99%");
  EXPECT_EQ(share_text(5, 5), "100.00%");
  // A share below one hundredth of a percent shows as zero, even though a byte does differ.
  EXPECT_EQ(share_text(1, 1000000), "0.00%");
  EXPECT_EQ(share_text(1, 20), "5.00%");
}

}  // namespace
}  // namespace report
