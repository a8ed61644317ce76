#include "report/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/string_sink_test_support.h"
#include "report/listing_test_support.h"

namespace report {
namespace {

// Every write the sink saw, one string each.
class BlockSink final : public device::OutputSink {
 public:
  void write(const char* data, std::size_t size) override { blocks.emplace_back(data, size); }
  std::string all() const {
    std::string bytes;
    for (const std::string& block : blocks)
      bytes += block;
    return bytes;
  }
  std::vector<std::string> blocks;
};

std::string listing(Format format, const std::vector<Difference>& differences,
                    const ListingEnd& end = {}) {
  device::StringSink sink;
  Listing writer(format, sink);
  for (const Difference& d : differences)
    writer.put_difference(d.offset, d.x1, d.x2);
  writer.put_end(end);
  return sink.bytes;
}

constexpr std::int64_t largest = INT64_MAX;

struct ListingCase {
  const char* name;
  std::vector<Difference> differences;
  const char* plain;
  const char* ranges;
};

void PrintTo(const ListingCase& c, std::ostream* os) {
  *os << c.name;
}

class ListingTest : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingTest, PlainLinesAndRanges) {
  EXPECT_EQ(listing(Format::plain, GetParam().differences), GetParam().plain);
  EXPECT_EQ(listing(Format::ranges, GetParam().differences), GetParam().ranges);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingTest,
    testing::Values(
        ListingCase{"None", {}, "", ""},
        ListingCase{"OneByte", {{150000, 0x45, 0x44}}, "150000 249F0 45 44\n", "150000 150000 1\n"},
        ListingCase{"OffsetZeroAndExtremeBytes",
                    {{0, 0x00, 0xFF}, {1, 0xFF, 0x00}, {2, 0x0A, 0x0D}},
                    "0 0 00 FF\n1 1 FF 00\n2 2 0A 0D\n",
                    "0 2 3\n"},
        ListingCase{"HexDigitsAtEveryWidth",
                    {{15, 1, 2}, {16, 1, 2}, {255, 1, 2}, {4096, 1, 2}, {0xFFFFFFFF, 1, 2}},
                    "15 F 01 02\n16 10 01 02\n255 FF 01 02\n4096 1000 01 02\n"
                    "4294967295 FFFFFFFF 01 02\n",
                    "15 16 2\n255 255 1\n4096 4096 1\n4294967295 4294967295 1\n"},
        ListingCase{"LargestOffset",
                    {{largest - 1, 0xAB, 0xCD}, {largest, 0xEF, 0x01}},
                    "9223372036854775806 7FFFFFFFFFFFFFFE AB CD\n"
                    "9223372036854775807 7FFFFFFFFFFFFFFF EF 01\n",
                    "9223372036854775806 9223372036854775807 2\n"},
        ListingCase{"RunsSplitByOneEqualByte",
                    {{10, 1, 2}, {11, 1, 2}, {13, 1, 2}, {14, 1, 2}, {15, 1, 2}},
                    "10 A 01 02\n11 B 01 02\n13 D 01 02\n14 E 01 02\n15 F 01 02\n",
                    "10 11 2\n13 15 3\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingJsonTest, OneObjectPerDifferenceThenTheSummary) {
  ListingEnd end;
  end.file1_name = "old.bin";
  end.file2_name = "new.bin";
  end.file1_length = 200000;
  end.file2_length = 200001;
  end.start_offset = 100;
  end.end_offset = 200000;
  end.complete = true;
  EXPECT_EQ(listing(Format::json, {{150000, 69, 68}, {150001, 0, 255}}, end),
            "{\"offset\":150000,\"file1\":69,\"file2\":68}\n"
            "{\"offset\":150001,\"file1\":0,\"file2\":255}\n"
            "{\"summary\":{\"file1\":\"old.bin\",\"file2\":\"new.bin\",\"file1_length\":200000,"
            "\"file2_length\":200001,\"start\":100,\"end\":200000,\"differences\":2,"
            "\"complete\":true}}\n");
}

TEST(ListingJsonTest, AnErrorEndsTheListingWithItInTheSummary) {
  ListingEnd end;
  end.file1_name = "a";
  end.file2_name = "b";
  end.end_offset = 10;
  end.error = "read error in 'a' at offset 0: Device I/O error";
  EXPECT_EQ(listing(Format::json, {}, end),
            "{\"summary\":{\"file1\":\"a\",\"file2\":\"b\",\"file1_length\":0,"
            "\"file2_length\":0,\"start\":0,\"end\":10,\"differences\":0,\"complete\":false,"
            "\"error\":\"read error in 'a' at offset 0: Device I/O error\"}}\n");
}

TEST(ListingJsonTest, OnlyJsonHasASummary) {
  ListingEnd end;
  end.file1_name = "a";
  end.error = "failed";
  EXPECT_EQ(listing(Format::plain, {{1, 2, 3}}, end), "1 1 02 03\n");
  EXPECT_EQ(listing(Format::ranges, {{1, 2, 3}}, end), "1 1 1\n");
}

struct NameCase {
  const char* name;
  std::string bytes;
  const char* json;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class JsonStringTest : public testing::TestWithParam<NameCase> {};

TEST_P(JsonStringTest, IsValidJsonWhateverTheBytes) {
  std::string out;
  append_json_string(GetParam().bytes, out);
  EXPECT_EQ(out, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JsonStringTest,
    testing::Values(
        NameCase{"Plain", "dir/old file.bin", "\"dir/old file.bin\""},
        NameCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        NameCase{"Controls", "t\tn\nr\r\x01\x1f\x7f", "\"t\\tn\\nr\\r\\u0001\\u001F\\u007F\""},
        NameCase{"ValidUtf8StaysAsTyped", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                 "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Each byte that is not part of valid UTF-8 shows as U+FFFD (the summary gives the
        // bytes beside it).
        NameCase{"Latin1ByteReplaced", "caf\xE9.bin", "\"caf\\uFFFD.bin\""},
        NameCase{"LoneContinuation", "\x80x", "\"\\uFFFDx\""},
        NameCase{"TruncatedSequenceAtTheEnd", "a\xE2\x82", "\"a\\uFFFD\\uFFFD\""},
        NameCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},
        NameCase{"Surrogate", "\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},
        NameCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},
        NameCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        // Characters that steer a terminal or reorder the line are escaped, not written.
        NameCase{"C1Control",
                 "a\xC2\x9B"
                 "2J",
                 "\"a\\u009B2J\""},
        NameCase{"BidirectionalControls", "\xE2\x80\xAEx\xE2\x81\xA9\xD8\x9C\xE2\x80\x8F",
                 "\"\\u202Ex\\u2069\\u061C\\u200F\""},
        NameCase{"ZeroWidthCharacters", "\xE2\x80\x8B\xE2\x80\x8D\xEF\xBB\xBF",
                 "\"\\u200B\\u200D\\uFEFF\""},
        NameCase{"NeighboursStayAsTyped", "\xC2\xA0\xE2\x80\x90\xE2\x80\xAF\xEF\xBB\xBE",
                 "\"\xC2\xA0\xE2\x80\x90\xE2\x80\xAF\xEF\xBB\xBE\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Two names that show alike are told apart: the one that is not valid UTF-8 has its bytes
// beside it, so that a script can open it again.
TEST(ListingSummaryTest, ANameThatIsNotUtf8HasItsBytesBesideIt) {
  device::StringSink sink;
  Listing listing(Format::json, sink);
  ListingEnd end;
  end.file1_name = "caf\xE9";
  end.file2_name = "caf\xC3\xA9";
  end.file1_length = 1;
  end.file2_length = -1;
  listing.put_end(end);
  EXPECT_EQ(sink.bytes,
            "{\"summary\":{\"file1\":\"caf\\uFFFD\",\"file1_hex\":\"636166E9\","
            "\"file2\":\"caf\xC3\xA9\",\"file1_length\":1,\"file2_length\":null,\"start\":0,"
            "\"end\":0,\"differences\":0,\"complete\":false}}\n");
}

// With bytes skipped at the fronts, each record gives both files' offsets too, and the
// summary the skips.
TEST(ListingSummaryTest, SkippedFrontsGiveBothOffsets) {
  device::StringSink sink;
  Listing listing(Format::json, sink);
  listing.give_file_offsets(0, 2);
  listing.put_difference(4, 101, 88);
  const unsigned char x1[] = {1, 2};
  const unsigned char x2[] = {3, 4};
  listing.put_run(9, x1, x2, 2);
  ListingEnd end;
  end.file1_name = "a";
  end.file2_name = "b";
  end.file1_length = 8;
  end.file2_length = 8;
  end.end_offset = 8;
  end.complete = true;
  listing.put_end(end);
  EXPECT_EQ(sink.bytes,
            "{\"offset\":4,\"file1\":101,\"file2\":88,\"file1_offset\":4,\"file2_offset\":6}\n"
            "{\"offset\":9,\"file1\":1,\"file2\":3,\"file1_offset\":9,\"file2_offset\":11}\n"
            "{\"offset\":10,\"file1\":2,\"file2\":4,\"file1_offset\":10,\"file2_offset\":12}\n"
            "{\"summary\":{\"file1\":\"a\",\"file2\":\"b\",\"file1_length\":8,\"file2_length\":8,"
            "\"file1_skip\":0,\"file2_skip\":2,\"start\":0,\"end\":8,\"differences\":3,"
            "\"complete\":true}}\n");
}

// The listing goes out in nearly full blocks, and what arrives is the whole listing.
TEST(ListingBlocksTest, LargeListingsGoOutInWholeBlocks) {
  BlockSink sink;
  Listing writer(Format::plain, sink);
  std::string expected;
  constexpr std::int64_t count = 100000;
  for (std::int64_t offset = 0; offset < count; ++offset) {
    writer.put_difference(offset * 2, 1, 2);
    if (offset == count / 2) {
      EXPECT_FALSE(sink.blocks.empty()) << "nothing written yet";
    }
  }
  writer.put_end({});
  for (std::int64_t offset = 0; offset < count; ++offset) {
    char hex[17];
    int length =
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(offset) * 2);
    expected += std::to_string(offset * 2) + " " +
                std::string(hex, static_cast<std::size_t>(length)) + " 01 02\n";
  }
  EXPECT_EQ(sink.all(), expected);
  ASSERT_GT(sink.blocks.size(), 2u);
  // The longest line any listing can write, a run of ranges whose numbers all take 19
  // digits: a block is full once less room than that is left.
  const std::size_t longest_line =
      std::string("1000000000000000000 9223372036854775806 8223372036854775807\n").size();
  for (std::size_t i = 0; i < sink.blocks.size(); ++i) {
    EXPECT_LE(sink.blocks[i].size(), Listing::block_size);
    // Every block but the last is close to full: no write per line.
    if (i + 1 < sink.blocks.size()) {
      EXPECT_GT(sink.blocks[i].size(), Listing::block_size - longest_line);
    }
  }
}

// Ten million differing bytes in a row are one line however they arrive.
TEST(ListingBlocksTest, OneRunOfTenMillionIsOneLine) {
  device::StringSink sink;
  Listing writer(Format::ranges, sink);
  for (std::int64_t offset = 5; offset < 10000005; ++offset)
    writer.put_difference(offset, 0, 1);
  writer.put_end({});
  EXPECT_EQ(sink.bytes, "5 10000004 10000000\n");
  EXPECT_EQ(writer.differences(), 10000000);
}

// The passes flush what is listed at most once every interval, on a clock the test moves;
// a run of ranges goes out once a pass is past its end, and not before.
TEST(ListingFlushTest, PassesFlushOnTheClockAndCloseFinishedRuns) {
  BlockSink sink;
  Listing writer(Format::ranges, sink);
  std::int64_t now = 1000;
  ListingFlush flush(writer, [&now] { return now; });
  writer.put_difference(10, 0, 1);
  writer.put_difference(11, 0, 1);
  // Offset 12 not compared yet: the run may go on.
  flush.reached(12);
  EXPECT_EQ(sink.all(), "");
  now += ListingFlush::interval_ms + 1;
  flush.reached(13);
  EXPECT_EQ(sink.all(), "10 11 2\n");
  // Passes within the interval write nothing, however many.
  writer.put_difference(20, 0, 1);
  now += 1;
  for (std::int64_t pass = 0; pass < 3 * ListingFlush::passes_per_clock_check; ++pass)
    flush.reached(100);
  EXPECT_EQ(sink.all(), "10 11 2\n");
  now += ListingFlush::interval_ms;
  for (std::int64_t pass = 0; pass <= ListingFlush::passes_per_clock_check; ++pass)
    flush.reached(100);
  EXPECT_EQ(sink.all(), "10 11 2\n20 20 1\n");
  writer.put_end({});
  EXPECT_EQ(sink.all(), "10 11 2\n20 20 1\n");
}

// A run handed over whole writes what its bytes one by one write, wherever the offset's
// digits carry, in both bases; and the literal lines where they do.
TEST(ListingRunTest, ARunWholeIsItsDifferencesOneByOne) {
  const std::int64_t starts[] = {0, 7, 95, 250, 4090, 65530, 9999990, 99999999995};
  for (Format format : {Format::plain, Format::ranges, Format::json}) {
    for (std::int64_t start : starts) {
      std::vector<unsigned char> x1(20), x2(20);
      std::vector<Difference> one_by_one;
      for (std::size_t i = 0; i < x1.size(); ++i) {
        x1[i] = static_cast<unsigned char>(i * 37);
        x2[i] = static_cast<unsigned char>(i * 37 + 1 + i);
        one_by_one.push_back({start + static_cast<std::int64_t>(i), x1[i], x2[i]});
      }
      device::StringSink sink;
      Listing whole(format, sink);
      // Two calls that continue one run.
      whole.put_run(start, x1.data(), x2.data(), 5);
      whole.put_run(start + 5, x1.data() + 5, x2.data() + 5, 15);
      whole.put_end({});
      EXPECT_EQ(sink.bytes, listing(format, one_by_one)) << start;
      EXPECT_EQ(whole.differences(), 20);
    }
  }
  device::StringSink sink;
  Listing plain(Format::plain, sink);
  const unsigned char x1[] = {1, 2, 3};
  const unsigned char x2[] = {0xA1, 0xB2, 0xC3};
  plain.put_run(255, x1, x2, 3);
  plain.put_end({});
  EXPECT_EQ(sink.bytes, "255 FF 01 A1\n256 100 02 B2\n257 101 03 C3\n");
}

// Where the last eight digits of an offset carry, in either base, a run goes on with the
// digits before them.
TEST(ListingRunTest, LinesGoOnWhereTheLastEightDigitsCarry) {
  struct RunCase {
    std::int64_t start;
    const char* plain;
    const char* json;
  };
  const RunCase cases[] = {
      {99999998, "99999998 5F5E0FE 01 A1\n99999999 5F5E0FF 02 B2\n100000000 5F5E100 FF 00\n",
       "{\"offset\":99999998,\"file1\":1,\"file2\":161}\n"
       "{\"offset\":99999999,\"file1\":2,\"file2\":178}\n"
       "{\"offset\":100000000,\"file1\":255,\"file2\":0}\n"},
      {999999998, "999999998 3B9AC9FE 01 A1\n999999999 3B9AC9FF 02 B2\n1000000000 3B9ACA00 FF 00\n",
       "{\"offset\":999999998,\"file1\":1,\"file2\":161}\n"
       "{\"offset\":999999999,\"file1\":2,\"file2\":178}\n"
       "{\"offset\":1000000000,\"file1\":255,\"file2\":0}\n"},
      {4294967294,
       "4294967294 FFFFFFFE 01 A1\n4294967295 FFFFFFFF 02 B2\n4294967296 100000000 FF 00\n",
       nullptr},
  };
  const unsigned char x1[] = {1, 2, 255};
  const unsigned char x2[] = {0xA1, 0xB2, 0};
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.start);
    for (Format format : {Format::plain, Format::json}) {
      const char* expected = format == Format::plain ? c.plain : c.json;
      if (expected == nullptr) continue;
      device::StringSink sink;
      Listing listing(format, sink);
      listing.put_run(c.start, x1, x2, 3);
      listing.put_end({});
      std::string lines = sink.bytes;
      // The JSON summary line is not the run's.
      if (format == Format::json) lines.resize(lines.find("{\"summary\""));
      EXPECT_EQ(lines, expected);
    }
  }
}

TEST(ListingRunTest, TheUnlistedOffsetIsLeftOutOfARun) {
  device::StringSink sink;
  Listing ranges(Format::ranges, sink);
  ListedFindings findings(ranges, 104);
  const unsigned char x1[10] = {};
  const unsigned char x2[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::int64_t taken = 0;
  EXPECT_EQ(findings.differing_run(100, x1, x2, 10, taken), Flow::go_on);
  EXPECT_EQ(taken, 10);
  EXPECT_EQ(findings.count(), 9);
  ranges.put_end({});
  EXPECT_EQ(sink.bytes, "100 103 4\n105 109 5\n");
}

}  // namespace
}  // namespace report
