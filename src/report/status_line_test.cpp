#include "report/status_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace report {
namespace {

constexpr std::int64_t giga = 1000000000;

TEST(SizeTextTest, OneDecimalOfTheLargestUnit) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1999, "1.9 kB"},
      {999999, "999.9 kB"},
      {1000000, "1.0 MB"},
      {12 * giga, "12.0 GB"},
      {999999999999, "999.9 GB"},
      {500 * giga * 1000, "500.0 TB"},
      {INT64_MAX, "9.2 EB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

struct TextCase {
  const char* name;
  ScanProgress progress;
  std::int64_t columns;
  bool esc_aborts;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(StatusTextTest, SaysWhereTheScanStands) {
  std::string text = status_text(GetParam().progress, GetParam().columns, GetParam().esc_aborts);
  EXPECT_EQ(text, GetParam().text);
  EXPECT_LT(static_cast<std::int64_t>(text.size()), GetParam().columns);
}

// 12 GB of 500 GB in 10.9 s: 1.1 GB/s, 488 GB left, 7.4 minutes.
constexpr ScanProgress disk = {0, 12 * giga, 500 * giga, 10900};

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTextTest,
    testing::Values(
        TextCase{"Disk", disk, 80, true,
                 " 12.0 GB of 500.0 GB   2%   1.1 GB/s   7 min left   ESC aborts"},
        TextCase{"NoKeysRead", disk, 80, false,
                 " 12.0 GB of 500.0 GB   2%   1.1 GB/s   7 min left"},
        // 62 characters with the ESC part: it goes first.
        TextCase{"OneColumnShort", disk, 62, true,
                 " 12.0 GB of 500.0 GB   2%   1.1 GB/s   7 min left"},
        TextCase{"JustWideEnough", disk, 63, true,
                 " 12.0 GB of 500.0 GB   2%   1.1 GB/s   7 min left   ESC aborts"},
        TextCase{"Narrow", disk, 30, true, " 12.0 GB of 500.0 GB   2%"},
        // A file on another host: what both ends have digested follows the share.
        TextCase{
            "Remote",
            {0, 12 * giga, 500 * giga, 10900, 24 * giga + 5 * giga / 10},
            100,
            true,
            " 12.0 GB of 500.0 GB   2%   24.5 GB digested   1.1 GB/s   7 min left   ESC aborts"},
        TextCase{"RemoteAt80Columns",
                 {0, 12 * giga, 500 * giga, 10900, 24 * giga},
                 80,
                 true,
                 " 12.0 GB of 500.0 GB   2%   24.0 GB digested   1.1 GB/s   7 min left"},
        TextCase{"TooNarrowForTheFirstPart", disk, 10, true, " 12.0 GB "},
        TextCase{"OneColumn", disk, 1, true, ""},
        TextCase{"FromTheStartOffset",
                 {100 * giga, 150 * giga, 200 * giga, 50000},
                 80,
                 false,
                 " 150.0 GB of 200.0 GB   50%   1.0 GB/s   50 s left"},
        TextCase{"Hours",
                 {0, 1 * giga, 10000 * giga, 1000},
                 80,
                 false,
                 " 1.0 GB of 10.0 TB   0%   1.0 GB/s   2 h 47 min left"},
        TextCase{"AtTheEnd",
                 {0, 1000001, 1000000, 2000},
                 80,
                 false,
                 " 1.0 MB of 1.0 MB   100%   500.0 kB/s"},
        TextCase{
            "NothingDoneYet", {0, 0, 1000000, 2000}, 80, true, " 0 B of 1.0 MB   0%   ESC aborts"},
        // One byte in about 146 million years: the time left is past telling.
        TextCase{
            "Stalled", {0, 1, INT64_MAX, INT64_MAX / 2}, 80, false, " 1 B of 9.2 EB   0%   0 B/s"},
        // Holes passed over at once: a rate past any count of bytes.
        TextCase{"FasterThanCounted",
                 {0, INT64_MAX / 2, INT64_MAX, 1},
                 80,
                 false,
                 " 4.6 EB of 9.2 EB   50%   9.2 EB/s   1 s left"},
        // Two streams with no end known: the bytes compared and the rate, nothing of a total.
        TextCase{"EndUnknown",
                 {0, 12 * giga, unknown_end, 10900},
                 80,
                 true,
                 " 12.0 GB   1.1 GB/s   ESC aborts"},
        TextCase{"EndUnknownNoKeysRead",
                 {0, 12 * giga, unknown_end, 10900},
                 80,
                 false,
                 " 12.0 GB   1.1 GB/s"},
        // The bytes compared, not the offset reached.
        TextCase{"EndUnknownFromTheStartOffset",
                 {100 * giga, 150 * giga, unknown_end, 50000},
                 80,
                 false,
                 " 50.0 GB   1.0 GB/s"},
        TextCase{
            "EndUnknownNothingDoneYet", {0, 0, unknown_end, 2000}, 80, true, " 0 B   ESC aborts"},
        TextCase{"EndUnknownNarrow", {0, 12 * giga, unknown_end, 10900}, 15, true, " 12.0 GB"},
        // The same scan with an end that bounds it (/E, -n): the line of a file.
        TextCase{"EndKnown",
                 {0, 12 * giga, 24 * giga, 10900},
                 80,
                 true,
                 " 12.0 GB of 24.0 GB   50%   1.1 GB/s   11 s left   ESC aborts"}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal that records what the status line did.
class RecordingTarget final : public StatusTarget {
 public:
  std::int64_t columns() override { return width; }
  void show(std::string_view text) override {
    shows.emplace_back(text);
    visible = true;
  }
  void erase() override {
    ++erases;
    visible = false;
  }
  std::int64_t width = 80;
  std::vector<std::string> shows;
  int erases = 0;
  bool visible = false;
};

class StatusLineTest : public testing::Test {
 protected:
  // Passes of pass_ms each, one reached() per pass, 1 MB a pass.
  void scan_for(std::int64_t ms, std::int64_t pass_ms = 1) {
    for (std::int64_t end = now + ms; now < end;) {
      now += pass_ms;
      offset += 1000000;
      line.reached(offset);
    }
  }

  // One more pass, at once: the line is drawn again, the rate near 1 GB/s.
  void expect_drawn_again_at_one_gb_per_second() {
    std::size_t shows = target.shows.size();
    offset += 1000000;
    line.reached(offset);
    ASSERT_EQ(target.shows.size(), shows + 1);
    EXPECT_NE(target.shows.back().find("1.0 GB/s"), std::string::npos) << target.shows.back();
  }

  std::int64_t now = 5000;
  std::int64_t clock_readings = 0;
  std::int64_t offset = 0;
  RecordingTarget target;
  StatusLine line{target,
                  [this] {
                    ++clock_readings;
                    return now;
                  },
                  0, 100 * giga, true};
};

TEST_F(StatusLineTest, ShownOnlyAfterOneSecondOfScan) {
  scan_for(1000);
  EXPECT_TRUE(target.shows.empty());
  scan_for(100);
  ASSERT_FALSE(target.shows.empty());
  EXPECT_TRUE(target.visible);
  EXPECT_EQ(target.shows.front().substr(0, 23), " 1.0 GB of 100.0 GB   1");
}

TEST_F(StatusLineTest, RedrawnAtMostFiveTimesASecond) {
  scan_for(1100);
  std::size_t first = target.shows.size();
  scan_for(10000);
  EXPECT_LE(target.shows.size() - first, 50u);
  // The clock is read every 64 passes here, so a redraw comes 200 to 264 ms after the last.
  EXPECT_GE(target.shows.size() - first, 37u);
}

TEST_F(StatusLineTest, FastPassesReadTheClockRarely) {
  scan_for(64000, 1);
  EXPECT_LE(clock_readings, 64000 / StatusLine::passes_per_clock_check + 2);
}

TEST_F(StatusLineTest, SlowPassesStillRedrawInTime) {
  // A pass of 300 ms: every pass reads the clock, and every one redraws.
  scan_for(1200, 300);
  std::size_t first = target.shows.size();
  scan_for(3000, 300);
  EXPECT_EQ(target.shows.size() - first, 10u);
}

TEST_F(StatusLineTest, FollowsTheTerminalWidth) {
  scan_for(1100);
  target.width = 20;
  scan_for(300);
  ASSERT_FALSE(target.shows.empty());
  EXPECT_LT(target.shows.back().size(), 20u);
}

TEST_F(StatusLineTest, ErasedForAPauseAndDrawnAgainAtTheFirstPassAfter) {
  scan_for(1100);
  ASSERT_TRUE(target.visible);
  std::string before = target.shows.back();
  line.pause();
  EXPECT_FALSE(target.visible);
  now += 60000;  // the user reads the page for a minute
  line.resume();
  // The minute of the pause is not scanning time: the rate stays near 1 GB/s.
  expect_drawn_again_at_one_gb_per_second();
}

// A second pause inside the first (or a resume without a pause) counts no time twice.
TEST_F(StatusLineTest, TimePausedCountsOnceWhateverTheCalls) {
  scan_for(1100);
  line.resume();
  line.pause();
  now += 30000;
  line.pause();
  offset += 1000000;
  line.reached(offset);
  EXPECT_FALSE(target.visible) << "drawn during the pause";
  now += 30000;
  line.resume();
  line.resume();
  // 1.1 GB in 1.1 s of scan; the minute of the pause is not scanning time.
  expect_drawn_again_at_one_gb_per_second();
}

TEST_F(StatusLineTest, APauseBeforeTheFirstSecondDrawsNothing) {
  scan_for(500);
  line.pause();
  now += 5000;
  line.resume();
  scan_for(400);
  EXPECT_TRUE(target.shows.empty());
  EXPECT_EQ(target.erases, 0);
}

TEST_F(StatusLineTest, EndErasesOnceAndNothingFollows) {
  scan_for(1100);
  line.end();
  line.end();
  EXPECT_EQ(target.erases, 1);
  std::size_t shows = target.shows.size();
  scan_for(1000);
  EXPECT_EQ(target.shows.size(), shows);
  EXPECT_FALSE(target.visible);
}

TEST(StatusLineWithoutEnd, DrawsNoTotal) {
  std::int64_t now = 0;
  RecordingTarget target;
  StatusLine line{target, [&now] { return now; }, 0, unknown_end, true};
  for (std::int64_t offset = 0; now < 1500;) {
    now += 10;
    offset += 1000000;
    line.reached(offset);
  }
  ASSERT_FALSE(target.shows.empty());
  const std::string& shown = target.shows.back();
  EXPECT_EQ(shown.find(" of "), std::string::npos) << shown;
  EXPECT_EQ(shown.find('%'), std::string::npos) << shown;
  EXPECT_EQ(shown.find("left"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" MB   100.0 MB/s   ESC aborts"), std::string::npos) << shown;
}

TEST_F(StatusLineTest, AShortRunNeitherDrawsNorErases) {
  scan_for(900);
  line.end();
  EXPECT_TRUE(target.shows.empty());
  EXPECT_EQ(target.erases, 0);
}

}  // namespace
}  // namespace report
