#include "report/difference_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace report {
namespace {

// Two files of 95 and 120 bytes, told to the map as a scan tells them: cells of 10 bytes
// with one differing byte, all ten, half, none, a stretch that both leave as holes, seven
// of ten, then the tail past the end of the shorter one from offset 95.
class MapFixture : public testing::Test {
 protected:
  MapFixture() : a(95, 'a'), b(95, 'a') {
    b[3] = 'x';
    for (int i = 10; i < 20; ++i)
      b[i] = 'x';
    for (int i = 20; i < 30; i += 2)
      b[i] = 'x';
    for (int i = 60; i < 67; ++i)
      b[i] = 'x';
  }
  // Tells the map the stretches [0, 40), the holes [40, 60), then [60, to) in pieces of
  // odd sizes that cross the cells' edges; the scan's end at `to`.
  void scan_into(DifferenceMap& map, std::int64_t to = 95, Flow flow = Flow::range_done) {
    auto tell = [&](std::int64_t from, std::int64_t length, bool equal) {
      map.compared(from, length, reinterpret_cast<const unsigned char*>(a.data()) + from,
                   reinterpret_cast<const unsigned char*>(b.data()) + from, equal);
    };
    tell(0, 33, false);
    tell(33, 7, true);
    map.passed_holes(40, 60);
    for (std::int64_t from = 60; from < to; from += 13)
      tell(from, std::min<std::int64_t>(13, to - from), false);
    // The scan reads one past the shorter end, where that file reads as 0.
    if (to == 95) {
      static const unsigned char zero = 0;
      static const unsigned char other = 7;
      map.compared(95, 1, &zero, &other, false);
    }
    map.ended(flow, to == 95 ? 96 : to);
  }
  std::string a;
  std::string b;
  MapTitle title{"a", "b", 95, 120};
};

TEST_F(MapFixture, CellsAreShadedByTheShareThatDiffersAndMarkedPastTheEndAndInHoles) {
  DifferenceMap map(0, 120, 95, 12);
  scan_into(map);
  std::vector<MapCell> cells = map.cells(12);
  EXPECT_EQ(map_text(map, cells, 6, title, MapGlyphs::utf8),
            "map of 'a' <vs> 'b': offsets 0 to 119, 12 cells of 10 bytes\n"
            " 0 │░█▄ ··│\n"
            "60 │▅  ╳╳╳│\n"
            "cell: 10 bytes, shaded by the share of its bytes that differ\n"
            "shades: ░ under 1/8, ▁ ▂ ▃ ▄ ▅ ▆ ▇ each 1/8 more, █ all, blank none\n"
            "marks: ╳ past the end of the shorter file, · holes in both files, ? not compared\n"
            "totals: 75 bytes compared, 23 differ (30.66%), 20 in holes of both, "
            "25 past the end of 'a'\n"
            "densest cell: offsets 10 to 19, 10 of 10 differ: /S:10 /E:19\n");
  EXPECT_EQ(map_text(map, cells, 12, title, MapGlyphs::ascii),
            "map of 'a' <vs> 'b': offsets 0 to 119, 12 cells of 10 bytes\n"
            "0 |.@+ __*  xxx|\n"
            "cell: 10 bytes, shaded by the share of its bytes that differ\n"
            "shades: . under 1/8, : - = + * # % each 1/8 more, @ all, blank none\n"
            "marks: x past the end of the shorter file, _ holes in both files, ? not compared\n"
            "totals: 75 bytes compared, 23 differ (30.66%), 20 in holes of both, "
            "25 past the end of 'a'\n"
            "densest cell: offsets 10 to 19, 10 of 10 differ: /S:10 /E:19\n");
}

TEST_F(MapFixture, EachShadeRisesWithTheShare) {
  // Cells of 8 bytes with 0 to 8 differing: blank, then every level but "under 1/8".
  std::string x(72, 'a');
  std::string y = x;
  for (int cell = 0; cell < 9; ++cell)
    for (int i = 0; i < cell; ++i)
      y[cell * 8 + i] = 'b';
  DifferenceMap map(0, 72, 72, 9);
  map.compared(0, 72, reinterpret_cast<const unsigned char*>(x.data()),
               reinterpret_cast<const unsigned char*>(y.data()), false);
  map.ended(Flow::range_done, 73);
  MapTitle same{"x", "y", 72, 72};
  std::string text = map_text(map, map.cells(9), 9, same, MapGlyphs::utf8);
  EXPECT_NE(text.find("0 │ ▁▂▃▄▅▆▇█│\n"), std::string::npos) << text;
  text = map_text(map, map.cells(9), 9, same, MapGlyphs::ascii);
  EXPECT_NE(text.find("0 | :-=+*#%@|\n"), std::string::npos) << text;
}

TEST_F(MapFixture, ARangeThatDoesNotDivideEndsWithAShorterCell) {
  DifferenceMap map(0, 95, 95, 10);
  scan_into(map);
  std::vector<MapCell> cells = map.cells(10);
  ASSERT_EQ(cells.size(), 10u);
  std::string json = map_json_lines(cells);
  EXPECT_EQ(
      json.substr(0, json.find('\n', json.find('\n') + 1) + 1),
      "{\"first\":0,\"last\":9,\"compared\":10,\"differing\":1,\"holes\":0,\"past_end\":0}\n"
      "{\"first\":10,\"last\":19,\"compared\":10,\"differing\":10,\"holes\":0,\"past_end\":0}\n");
  EXPECT_NE(json.find("{\"first\":40,\"last\":49,\"compared\":0,\"differing\":0,\"holes\":10,"
                      "\"past_end\":0}\n"),
            std::string::npos);
  EXPECT_TRUE(json.ends_with(
      "{\"first\":90,\"last\":94,\"compared\":5,\"differing\":0,\"holes\":0,\"past_end\":0}\n"));
  EXPECT_EQ(map_json_fields(cells, 4), ",\"map\":{\"cells\":10,\"cell_bytes\":10,\"columns\":4}");
}

TEST_F(MapFixture, ASizeChosenWhenDrawnSumsTheSameCounts) {
  DifferenceMap planned(0, 120, 95, 12);
  DifferenceMap unplanned(0, 120, 95, 0);
  scan_into(planned);
  scan_into(unplanned);
  EXPECT_EQ(map_json_lines(planned.cells(12)), map_json_lines(unplanned.cells(12)));
  // Five cells of 24 bytes for a grid of five.
  std::vector<MapCell> five = unplanned.cells(5);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five[0].first, 0);
  EXPECT_EQ(five[0].last, 23);
  EXPECT_EQ(five[0].differing, 1 + 10 + 2);
  EXPECT_EQ(five[4].first, 96);
  EXPECT_EQ(five[4].past_end, 24);
  // A grid larger than the bytes: a cell per byte.
  EXPECT_EQ(unplanned.cells(1000).size(), 120u);
}

TEST_F(MapFixture, AnAbortedScanLeavesTheRestNotComparedAndSaysSo) {
  DifferenceMap map(0, 120, 95, 12);
  scan_into(map, 73, Flow::aborted);
  // The cell the scan ended in shows what it compared there; the next one nothing.
  std::string text = map_text(map, map.cells(12), 6, title, MapGlyphs::utf8);
  EXPECT_NE(text.find("60 │▅ ?╳╳╳│\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("partial map: ESC ended the scan at offset 73\n")) << text;
}

TEST(DifferenceMapTest, AMapOfAStreamGrowsItsBucketsAndEndsWhereTheStreamDid) {
  // 200000 bytes told in windows, every 7th differing; the shorter file ends at 150000.
  std::string a(200000, 'a');
  std::string b = a;
  for (std::size_t i = 0; i < b.size(); i += 7)
    b[i] = 'b';
  auto tell = [&](DifferenceMap& map) {
    for (std::int64_t from = 0; from < 150001; from += 10000) {
      if (from == 150000) map.shorter_file_ends(150000);
      map.compared(from, std::min<std::int64_t>(10000, 150001 - from),
                   reinterpret_cast<const unsigned char*>(a.data()) + from,
                   reinterpret_cast<const unsigned char*>(b.data()) + from, false);
    }
    map.ended(Flow::range_done, 150001);
  };
  DifferenceMap known(0, 200000, 150000, 0);
  DifferenceMap stream(0, -1, std::numeric_limits<std::int64_t>::max(), 0);
  tell(known);
  tell(stream);
  stream.set_end(200000);
  EXPECT_EQ(map_json_lines(stream.cells(10)), map_json_lines(known.cells(10)));
  EXPECT_EQ(stream.differing(), (150000 + 6) / 7);
  std::vector<MapCell> cells = stream.cells(4);
  EXPECT_EQ(cells.back().last, 199999);
  EXPECT_EQ(cells.back().past_end, 50000);
}

TEST_F(MapFixture, AnAbortAfterTheLastOffsetLeavesTheMapWhole) {
  DifferenceMap map(0, 120, 95, 12);
  scan_into(map);
  map.ended(Flow::aborted, 96);
  std::string text = map_text(map, map.cells(12), 6, title, MapGlyphs::utf8);
  EXPECT_EQ(text.find("partial"), std::string::npos) << text;
}

TEST(DifferenceMapTest, AnEmptyRangeHasNoCells) {
  DifferenceMap map(10, 10, 10, 0);
  map.ended(Flow::range_done, 11);
  EXPECT_TRUE(map.cells(100).empty());
  EXPECT_EQ(map_text(map, map.cells(100), 10, {"a", "b", 10, 10}, MapGlyphs::utf8),
            "map of 'a' <vs> 'b': no offsets to map (from 10)\n");
}

TEST(DifferenceMapTest, TheTerminalGridLeavesRoomForTheOffsetsAndTheLegend) {
  // 5 digits of offset, a blank, two frames and the last column free.
  GridSize size = grid_for_terminal(24, 80, 99999, 8);
  EXPECT_EQ(size.columns, 80 - 5 - 4);
  EXPECT_EQ(size.rows, 24 - 8);
  size = grid_for_terminal(3, 4, 1000000, 8);
  EXPECT_EQ(size.columns, 1);
  EXPECT_EQ(size.rows, 1);
}

TEST(DifferenceMapTest, RowsTakenCountEachLineAsTheTerminalWrapsIt) {
  EXPECT_EQ(rows_taken("", 10), 0);
  EXPECT_EQ(rows_taken("\n", 10), 1);
  EXPECT_EQ(rows_taken("0123456789\n", 10), 1);
  EXPECT_EQ(rows_taken("0123456789a\n", 10), 2);
  // Characters, not bytes: ten blocks of three bytes each fit.
  EXPECT_EQ(rows_taken("██████████\nx", 10), 2);
}

TEST_F(MapFixture, ThePictureHasACellPerRangeWithItsCountsInTheTooltip) {
  DifferenceMap map(0, 120, 95, 12);
  scan_into(map);
  MapTitle odd{"a<&>", "b", 95, 120};
  std::string svg = map_svg(map, map.cells(12), 6, odd);
  std::size_t rects = 0;
  for (std::size_t at = svg.find("<title>offsets"); at != std::string::npos;
       at = svg.find("<title>offsets", at + 1))
    ++rects;
  EXPECT_EQ(rects, 12u);
  EXPECT_NE(svg.find("<title>offsets 10 to 19: 10 of 10 compared bytes differ</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>offsets 40 to 49: 0 of 0 compared bytes differ, 10 in holes</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("map of 'a&lt;&amp;&gt;' &lt;vs&gt; 'b'"), std::string::npos);
  EXPECT_NE(svg.find(">60</text>"), std::string::npos);
}

}  // namespace
}  // namespace report
