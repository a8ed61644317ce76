#include "report/hex_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/string_sink_test_support.h"

namespace report {
namespace {

// One file's half of a row: sixteen 'a's, and with one byte changed at place 5.
const std::string all_a = "61 61 61 61 61 61 61 61  61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|";
const std::string a_marked = "61 61 61 61 61 61*61 61  61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|";
const std::string b_marked = "61 61 61 61 61 62*61 61  61 61 61 61 61 61 61 61  |aaaaabaaaaaaaaaa|";
const std::string esc_marked =
    "61 61 61 61 61 1B*61 61  61 61 61 61 61 61 61 61  |aaaaa.aaaaaaaaaa|";

std::string equal_row(const std::string& offset) {
  return offset + "  " + all_a + "  " + all_a + "\n";
}

// Files of 'a's, file 2 changed as given, told to the view in stretches cut at `cuts`;
// the stretches without a difference are told as equal, as the scan tells them.
std::string rows_of(const std::string& file2, std::vector<std::int64_t> cuts, std::int64_t context,
                    bool colour = false, std::int64_t data_end = -1, bool stacked = false) {
  std::string file1(file2.size(), 'a');
  auto length = static_cast<std::int64_t>(file2.size());
  device::StringSink sink;
  HexView view(
      sink, 0, data_end < 0 ? length : data_end, length - 1, context, colour, [] { return 0; },
      stacked);
  cuts.push_back(length);
  std::int64_t from = 0;
  for (std::int64_t cut : cuts) {
    auto size = static_cast<std::size_t>(cut - from);
    bool equal = file1.substr(static_cast<std::size_t>(from), size) ==
                 file2.substr(static_cast<std::size_t>(from), size);
    view.compared(from, cut - from, reinterpret_cast<const unsigned char*>(file1.data()) + from,
                  reinterpret_cast<const unsigned char*>(file2.data()) + from, equal);
    from = cut;
  }
  view.ended(Flow::range_done, length + 1);
  return sink.bytes;
}

TEST(HexViewTest, ContextRowsAroundEachDifferenceAndASeparatorWhereRowsAreLeftOut) {
  std::string file2(192, 'a');
  file2[0x15] = 'b';
  file2[0x95] = '\x1b';
  const std::string expected = equal_row("00000000") + "00000010  " + a_marked + "  " + b_marked +
                               "\n" + equal_row("00000020") + "--\n" + equal_row("00000080") +
                               "00000090  " + a_marked + "  " + esc_marked + "\n" +
                               equal_row("000000A0");
  // However the scan cuts its stretches.
  for (const std::vector<std::int64_t>& cuts :
       {std::vector<std::int64_t>{}, std::vector<std::int64_t>{7, 33, 100, 150, 151},
        std::vector<std::int64_t>{16, 32, 128, 144, 160}}) {
    EXPECT_EQ(rows_of(file2, cuts, 1), expected) << cuts.size();
  }
  // No context: the rows that differ alone.
  EXPECT_EQ(rows_of(file2, {}, 0), "00000010  " + a_marked + "  " + b_marked + "\n--\n00000090  " +
                                       a_marked + "  " + esc_marked + "\n");
}

TEST(HexViewTest, ContextsThatMeetMakeOneStretchOfRows) {
  std::string file2(192, 'a');
  file2[0x15] = 'b';
  file2[0x55] = 'b';
  // With two rows of context the rows 0x00 to 0x70 follow each other: no separator.
  std::string rows = rows_of(file2, {40, 80}, 2);
  EXPECT_EQ(rows.find("--"), std::string::npos) << rows;
  EXPECT_TRUE(rows.starts_with(equal_row("00000000"))) << rows;
  EXPECT_TRUE(rows.ends_with(equal_row("00000070"))) << rows;
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 8);
}

TEST(HexViewTest, ColourMarksTheDifferingBytesInsteadOfTheStar) {
  std::string file2(32, 'a');
  file2[0x15] = 'b';
  EXPECT_EQ(rows_of(file2, {}, 0, true),
            "00000010  61 61 61 61 61 \x1b[1;31m61\x1b[m 61 61  61 61 61 61 61 61 61 61  "
            "|aaaaa\x1b[1;31ma\x1b[maaaaaaaaaa|  61 61 61 61 61 \x1b[1;31m62\x1b[m 61 61  61 61 "
            "61 61 61 61 61 61  |aaaaa\x1b[1;31mb\x1b[maaaaaaaaaa|\n");
}

TEST(HexViewTest, StackedRowsPutFile2UnderFile1InTheSameColumns) {
  std::string file2(192, 'a');
  file2[0x15] = 'b';
  file2[0x95] = '\x1b';
  const std::string blank(8, ' ');
  EXPECT_EQ(rows_of(file2, {}, 0, false, -1, true), "00000010  " + a_marked + "\n" + blank + "  " +
                                                        b_marked + "\n--\n00000090  " + a_marked +
                                                        "\n" + blank + "  " + esc_marked + "\n");
  // The colour marks as side by side.
  EXPECT_EQ(rows_of(file2.substr(0, 32), {}, 0, true, -1, true),
            "00000010  61 61 61 61 61 \x1b[1;31m61\x1b[m 61 61  61 61 61 61 61 61 61 61  "
            "|aaaaa\x1b[1;31ma\x1b[maaaaaaaaaa|\n"
            "          61 61 61 61 61 \x1b[1;31m62\x1b[m 61 61  61 61 "
            "61 61 61 61 61 61  |aaaaa\x1b[1;31mb\x1b[maaaaaaaaaa|\n");
  // A side-by-side row: the offset and both halves, which a window of 80 columns cannot hold.
  EXPECT_EQ(HexView::row_width(8), static_cast<std::int64_t>(equal_row("00000000").size()) - 1);
}

TEST(HexViewTest, BytesATerminalWouldActOnShowAsDots) {
  std::string file2(16, 'a');
  const char unsafe[] = {'\x1b', '\x07', '\r', '\n', '\x7f', '\x80', '\x9b', '\xff'};
  for (std::size_t i = 0; i < sizeof unsafe; ++i)
    file2[i] = unsafe[i];
  std::string rows = rows_of(file2, {}, 0);
  EXPECT_NE(rows.find("|........aaaaaaaa|\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("1B*07*0D*0A*7F*80*9B*FF*"), std::string::npos) << rows;
}

TEST(HexViewTest, TheRowAtTheShorterEndShowsOnlyTheBytesBothHave) {
  std::string file2(40, 'a');
  file2[0x24] = '\x80';
  // File 1 ends at 0x25: the scan's byte there and after it is nobody's.
  EXPECT_EQ(rows_of(file2, {}, 0, false, 0x25),
            "00000020  61 61 61 61 61*                                   |aaaaa           |  "
            "61 61 61 61 80*                                   |aaaa.           |\n");
}

TEST(HexViewTest, HolesShowAsZerosInTheContext) {
  std::string file1(0x90, 'a');
  std::string file2 = file1;
  file2[0x85] = 'b';
  device::StringSink sink;
  HexView view(sink, 0, 0x90, 0x8F, 2, false, [] { return 0; });
  auto* bytes1 = reinterpret_cast<const unsigned char*>(file1.data());
  auto* bytes2 = reinterpret_cast<const unsigned char*>(file2.data());
  view.compared(0, 0x40, bytes1, bytes2, true);
  view.passed_holes(0x40, 0x80);
  view.compared(0x80, 0x10, bytes1 + 0x80, bytes2 + 0x80, false);
  view.ended(Flow::range_done, 0x91);
  const std::string zeros = "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|";
  EXPECT_EQ(sink.bytes, "00000060  " + zeros + "  " + zeros + "\n00000070  " + zeros + "  " +
                            zeros + "\n00000080  " + a_marked + "  " + b_marked + "\n");
  EXPECT_EQ(view.differing(), 1);
}

TEST(HexViewTest, RowsGoOutWhileTheScanGoesOnAtMostEveryInterval) {
  std::string file1(64, 'a');
  std::string file2 = file1;
  file2[0x05] = 'b';
  file2[0x25] = 'b';
  auto* bytes1 = reinterpret_cast<const unsigned char*>(file1.data());
  auto* bytes2 = reinterpret_cast<const unsigned char*>(file2.data());
  device::StringSink sink;
  std::int64_t now = 1000;
  HexView view(sink, 0, 64, 63, 0, false, [&now] { return now; });
  // The row at 0 is made once the scan has passed it; the first pass after writes it.
  view.compared(0, 32, bytes1, bytes2, false);
  view.reached(32);
  ASSERT_EQ(sink.bytes.substr(0, 8), "00000000");
  std::size_t written = sink.bytes.size();
  // The row at 0x20 is made too, but passes within the interval write nothing.
  view.compared(32, 32, bytes1 + 32, bytes2 + 32, false);
  for (int pass = 0; pass < 200; ++pass)
    view.reached(64);
  EXPECT_EQ(sink.bytes.size(), written);
  // Once the interval has gone by, a pass writes it.
  now += HexView::interval_ms;
  for (int pass = 0; pass < 100; ++pass)
    view.reached(64);
  EXPECT_NE(sink.bytes.find("\n00000020"), std::string::npos) << sink.bytes;
}

// The passes write what is made at most once every interval, on a clock the test moves, as
// a listing's passes flush it; a row goes out once a pass is past its end, and not before.
TEST(HexViewTest, PassesWriteTheRowsTheScanIsPastOnTheClock) {
  std::string file1(64, 'a');
  std::string file2 = file1;
  file2[0x15] = 'b';
  file2[0x35] = 'b';
  auto* bytes1 = reinterpret_cast<const unsigned char*>(file1.data());
  auto* bytes2 = reinterpret_cast<const unsigned char*>(file2.data());
  const std::string row_10 = "00000010  " + a_marked + "  " + b_marked + "\n";
  const std::string row_30 = "00000030  " + a_marked + "  " + b_marked + "\n";
  device::StringSink sink;
  std::int64_t now = 1000;
  HexView view(sink, 0, 64, 63, 0, false, [&now] { return now; });
  // Offset 0x18 on not compared yet: the row at 0x10 may go on.
  view.compared(0, 0x18, bytes1, bytes2, false);
  view.reached(0x18);
  EXPECT_EQ(sink.bytes, "");
  view.compared(0x18, 8, bytes1 + 0x18, bytes2 + 0x18, false);
  now += HexView::interval_ms + 1;
  view.reached(0x20);
  EXPECT_EQ(sink.bytes, row_10);
  // Passes within the interval write nothing, however many.
  view.compared(0x20, 0x20, bytes1 + 0x20, bytes2 + 0x20, false);
  now += 1;
  for (std::int64_t pass = 0; pass < 3 * HexView::passes_per_clock_check; ++pass)
    view.reached(0x40);
  EXPECT_EQ(sink.bytes, row_10);
  now += HexView::interval_ms;
  for (std::int64_t pass = 0; pass <= HexView::passes_per_clock_check; ++pass)
    view.reached(0x40);
  EXPECT_EQ(sink.bytes, row_10 + "--\n" + row_30);
  view.ended(Flow::range_done, 0x41);
  EXPECT_EQ(sink.bytes, row_10 + "--\n" + row_30);
}

}  // namespace
}  // namespace report
