// End to end: the listings of --format=plain, ranges and json for a table of pairs, with
// what standard error says and the exit status; every JSON line read by a JSON parser.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/duoscan_test.h"
#include "support/python_run.h"
#include "support/read_faults.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

struct Difference {
  std::int64_t offset;
  unsigned char x1;
  unsigned char x2;
};

// A run of count offsets from first, file 1 holding 0x41 and file 2 0x42 at each.
std::vector<Difference> run_of(std::int64_t first, std::int64_t count) {
  std::vector<Difference> run;
  for (std::int64_t i = 0; i < count; ++i)
    run.push_back({first + i, 0x41, 0x42});
  return run;
}

std::vector<Difference> joined(const std::vector<std::vector<Difference>>& parts) {
  std::vector<Difference> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct FormatCase {
  const char* name;
  std::int64_t length1;
  std::int64_t length2;
  // Where the files differ; equal bytes elsewhere up to the shorter length.
  std::vector<Difference> differences;
  std::vector<std::string> switches;
  // The differences the listings hold: those in the range, the end of file left out.
  std::vector<Difference> listed;
  const char* ranges;
  std::int64_t start;
  std::int64_t end;
  const char* errors;  // standard error
  int status;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

// A byte of the common content at offset: never 0x41 or 0x42, rarely 0.
char common_byte(std::int64_t offset) {
  return static_cast<char>(0x50 + offset * 7 % 97);
}

// One difference as the test states it: "<offset x1 x2>".
std::string stated_line(std::uint64_t offset, std::uint64_t x1, std::uint64_t x2) {
  std::string line = "<";
  line.append(std::to_string(offset)).append(" ").append(std::to_string(x1));
  return line.append(" ").append(std::to_string(x2)).append(">\n");
}

// The differences as the test states them, a line each.
std::string stated(const std::vector<Difference>& listed) {
  std::string lines;
  for (const Difference& d : listed)
    lines += stated_line(static_cast<std::uint64_t>(d.offset), d.x1, d.x2);
  return lines;
}

// A listing with each line that matches line read back as its stated line, from the
// numbers its fields hold: the offset in decimal, with hex_offset the same offset in
// hexadecimal, which must agree, then the two bytes in base. Every other line is kept as
// it is, so that it shows.
std::string read_back(std::string_view listing, const std::regex& line, bool hex_offset, int base) {
  std::string result;
  std::size_t from = 0;
  for (std::size_t end; (end = listing.find('\n', from)) != std::string_view::npos;
       from = end + 1) {
    std::string row(listing.substr(from, end - from));
    std::smatch field;
    if (std::regex_match(row, field, line)) {
      auto number = [&](int i, int in_base) {
        return std::stoull(field[i].str(), nullptr, in_base);
      };
      int bytes = hex_offset ? 3 : 2;
      if (!hex_offset || number(1, 10) == number(2, 16)) {
        result += stated_line(number(1, 10), number(bytes, base), number(bytes + 1, base));
        continue;
      }
    }
    result.append(row).append("\n");
  }
  result.append(listing.substr(from));
  return result;
}

// "150000 249F0 45 44": the offset in decimal and in hexadecimal, then the two bytes in
// two hexadecimal digits each; no leading zeros in the offset.
std::string plain_read_back(std::string_view listing) {
  static const std::regex line("(0|[1-9][0-9]*) (0|[1-9A-F][0-9A-F]*) ([0-9A-F]{2}) ([0-9A-F]{2})");
  return read_back(listing, line, true, 16);
}

// {"offset":150000,"file1":69,"file2":68}, the summary line kept as it is.
std::string json_read_back(std::string_view listing) {
  static const std::regex line(
      "\\{\"offset\":(0|[1-9][0-9]*),\"file1\":(0|[1-9][0-9]*),\"file2\":(0|[1-9][0-9]*)\\}");
  return read_back(listing, line, false, 10);
}

// Each line of text parsed by Python's json module; empty when all are valid JSON, else
// what the parser said. python3 is started without a shell, its input from /dev/null.
std::string json_errors(const TempDir& dir, const std::string& text) {
  PythonResult parsed = run_python(
      "import json, sys\n"
      "for line in open(sys.argv[1], 'rb'):\n"
      "    json.loads(line)",
      {dir.make_file("listing.json", text)});
  if (parsed.ok) return "";
  return parsed.output.empty() ? "python3 failed" : parsed.output;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  void make_pair(const FormatCase& c) {
    std::string one;
    for (std::int64_t offset = 0; offset < c.length1; ++offset)
      one += common_byte(offset);
    std::string two;
    for (std::int64_t offset = 0; offset < c.length2; ++offset)
      two += common_byte(offset);
    for (const Difference& d : c.differences) {
      if (d.offset < c.length1) one[d.offset] = static_cast<char>(d.x1);
      if (d.offset < c.length2) two[d.offset] = static_cast<char>(d.x2);
    }
    dir.make_file("one.bin", one);
    dir.make_file("two.bin", two);
  }

  RunResult run_format(const std::string& format, const std::vector<std::string>& switches,
                       std::vector<std::string> environment = {}) {
    RunRequest request;
    request.arguments = {"--format=" + format, "one.bin", "two.bin"};
    request.arguments.insert(request.arguments.end(), switches.begin(), switches.end());
    request.environment = std::move(environment);
    return run_in(dir, std::move(request));
  }

  TempDir dir;
};

TEST_P(FormatTest, EachFormatListsTheDifferencesInTheRange) {
  const FormatCase& c = GetParam();
  make_pair(c);
  std::string summary =
      std::string("{\"summary\":{\"file1\":\"one.bin\",\"file2\":\"two.bin\"") +
      ",\"file1_length\":" + std::to_string(c.length1) +
      ",\"file2_length\":" + std::to_string(c.length2) + ",\"start\":" + std::to_string(c.start) +
      ",\"end\":" + std::to_string(c.end) + ",\"differences\":" + std::to_string(c.listed.size()) +
      ",\"complete\":true}}\n";
  struct Expected {
    const char* format;
    std::string output;
    std::string (*read_back)(std::string_view);  // null: the output as it is
  };
  for (const Expected& expected :
       {Expected{"plain", stated(c.listed), plain_read_back}, Expected{"ranges", c.ranges, nullptr},
        Expected{"json", stated(c.listed) + summary, json_read_back}}) {
    SCOPED_TRACE(expected.format);
    RunResult result = run_format(expected.format, c.switches);
    EXPECT_EQ(expected.read_back ? expected.read_back(result.output) : result.output,
              expected.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.exit_status, c.status);
    if (std::string(expected.format) == "json") {
      EXPECT_EQ(json_errors(dir, result.output), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, FormatTest,
    ::testing::Values(
        FormatCase{"Equal", 1000, 1000, {}, {}, {}, "", 0, 1000, "", 0},
        FormatCase{"OneByte",
                   200000,
                   200000,
                   {{150000, 0x45, 0x44}},
                   {},
                   {{150000, 0x45, 0x44}},
                   "150000 150000 1\n",
                   0,
                   200000,
                   "",
                   1},
        FormatCase{"BytesZeroAndFF",
                   100,
                   100,
                   {{0, 0x00, 0xFF}, {99, 0xFF, 0x00}},
                   {},
                   {{0, 0x00, 0xFF}, {99, 0xFF, 0x00}},
                   "0 0 1\n99 99 1\n",
                   0,
                   100,
                   "",
                   1},
        // A page length is read and has no effect: the listing never pauses.
        FormatCase{"ARunOfAHundred",
                   200000,
                   200000,
                   run_of(150000, 100),
                   {"/P:20"},
                   run_of(150000, 100),
                   "150000 150099 100\n",
                   0,
                   200000,
                   "",
                   1},
        // Runs across the edges of the 10000-byte windows: one line each.
        FormatCase{"RunsAtWindowEdges",
                   50000,
                   50000,
                   joined({run_of(9990, 20), run_of(19999, 2), run_of(29999, 1)}),
                   {},
                   joined({run_of(9990, 20), run_of(19999, 2), run_of(29999, 1)}),
                   "9990 10009 20\n19999 20000 2\n29999 29999 1\n",
                   0,
                   50000,
                   "",
                   1},
        // Runs across the edges of the 256 KiB reads.
        FormatCase{"RunsAtReadBufferEdges",
                   600000,
                   600000,
                   joined({run_of(262100, 101), run_of(524287, 2)}),
                   {},
                   joined({run_of(262100, 101), run_of(524287, 2)}),
                   "262100 262200 101\n524287 524288 2\n",
                   0,
                   600000,
                   "",
                   1},
        // The end of the shorter file is told on standard error, not listed, and counts.
        FormatCase{"SecondFileLonger",
                   1000,
                   1003,
                   {{10, 0x41, 0x42}},
                   {},
                   {{10, 0x41, 0x42}},
                   "10 10 1\n",
                   0,
                   1000,
                   "duoscan: EOF on 'one.bin' at offset 1000\n",
                   1},
        FormatCase{"FirstFileLongerElseEqual",
                   1001,
                   1000,
                   {},
                   {},
                   {},
                   "",
                   0,
                   1000,
                   "duoscan: EOF on 'two.bin' at offset 1000\n",
                   1},
        FormatCase{"ExtraByteIsZero",
                   1000,
                   1001,
                   {{1000, 0x00, 0x00}},
                   {},
                   {},
                   "",
                   0,
                   1000,
                   "duoscan: EOF on 'one.bin' at offset 1000\n",
                   1},
        FormatCase{
            "EmptyFile", 0, 3, {}, {}, {}, "", 0, 0, "duoscan: EOF on 'one.bin' at offset 0\n", 1},
        // A range inside the files: what lies outside it is neither listed nor told, the
        // end of file included.
        FormatCase{"RangeInsideTheFiles",
                   1000,
                   1003,
                   {{50, 1, 2}, {100, 3, 4}, {101, 5, 6}, {150, 7, 8}, {199, 9, 10}, {200, 11, 12}},
                   {"/S:100", "/E:199"},
                   {{100, 3, 4}, {101, 5, 6}, {150, 7, 8}, {199, 9, 10}},
                   "100 101 2\n150 150 1\n199 199 1\n",
                   100,
                   199,
                   "",
                   1},
        // The range is clamped as in the classic run.
        FormatCase{"EndPastTheFilesClamped",
                   300,
                   300,
                   {{299, 1, 2}},
                   {"/S:-5", "/E:1E9"},
                   {{299, 1, 2}},
                   "299 299 1\n",
                   0,
                   300,
                   "",
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture's runs, for the cases outside the table of pairs.
using FormatRunTest = FormatTest;

// The lines of each listing as written, byte for byte: a zero offset, the byte values 0
// and 255, an offset whose hexadecimal digits hold a letter.
TEST_F(FormatRunTest, LinesAsWritten) {
  make_pair({"", 300, 300, {{0, 0x00, 0xFF}, {171, 0xFF, 0x0A}}, {}, {}, "", 0, 0, "", 0});
  struct Case {
    const char* format;
    const char* lines;
  };
  const Case cases[] = {
      {"plain", "0 0 00 FF\n171 AB FF 0A\n"},
      {"ranges", "0 0 1\n171 171 1\n"},
      {"json",
       "{\"offset\":0,\"file1\":0,\"file2\":255}\n{\"offset\":171,\"file1\":255,\"file2\":10}\n"
       "{\"summary\":{\"file1\":\"one.bin\",\"file2\":\"two.bin\",\"file1_length\":300,"
       "\"file2_length\":300,\"start\":0,\"end\":300,\"differences\":2,\"complete\":true}}\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(run_format(c.format, {}).output, c.lines);
  }
}

// Two sparse files that share their holes but where file 2 holds data: the runs come out
// whole, the one that crosses a read's edge too, and the holes between them are passed.
TEST_F(FormatRunTest, RunsBetweenSharedHoles) {
  constexpr std::int64_t size = std::int64_t{64} << 20;
  dir.make_sparse("one.bin", size);
  dir.make_sparse("two.bin", size);
  dir.write_at("two.bin", 262000, std::string(300, 'B'));
  dir.write_at("two.bin", 40000000, "B");
  RunResult result = run_format("ranges", {"/E:" + std::to_string(size)});
  EXPECT_EQ(result.output, "262000 262299 300\n40000000 40000000 1\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 1);
}

// A long slow scan with one difference near its start only: in every format its line
// reaches the pipe while the scan goes on, not at the end; for ranges, once the scan has
// passed the end of the run.
TEST_F(FormatRunTest, LinesReachThePipeWhileTheScanGoesOn) {
  struct Case {
    const char* format;
    const char* first_line;
  };
  const Case cases[] = {{"plain", "10 A 61 78\n"},
                        {"ranges", "10 10 1\n"},
                        {"json", "{\"offset\":10,\"file1\":97,\"file2\":120}\n"}};
  std::string bytes(std::size_t{8} << 20, 'a');
  dir.make_file("one.bin", bytes);
  bytes[10] = 'x';
  dir.make_file("two.bin", bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    RunRequest slow;
    slow.arguments = {std::string("--format=") + c.format, "one.bin", "two.bin"};
    slow.working_directory = dir.path();
    // 64 reads of 200 ms: a scan of some 13 s, which the test does not wait for.
    slow.environment = slow_reads(200);
    RunningDuoscan run(slow);
    EXPECT_TRUE(run.wait_for_output(c.first_line, 3000)) << "output so far:\n" << run.output();
    EXPECT_TRUE(run.running());
  }
}

// Keys waiting on standard input are not read: ESC there does not end the listing.
TEST_F(FormatRunTest, StandardInputIsNotRead) {
  make_pair({"", 300000, 300000, run_of(250000, 3), {}, {}, "", 0, 0, "", 0});
  RunRequest request;
  request.arguments = {"--format=ranges", "one.bin", "two.bin"};
  request.working_directory = dir.path();
  request.input_path = dir.make_file("keys", std::string(64, '\x1b'));
  RunResult result = run_duoscan(request);
  EXPECT_EQ(result.output, "250000 250002 3\n");
  EXPECT_EQ(result.exit_status, 1);
}

// A read that fails ends the listing with what was found before it; the JSON summary says
// that the range was not compared in full, and why.
TEST_F(FormatRunTest, AReadErrorEndsTheListingWithValidJson) {
  make_pair(
      {"", 1000000, 1000000, {{5, 1, 2}, {150, 3, 4}, {900000, 5, 6}}, {}, {}, "", 0, 0, "", 0});
  for (const char* format : {"plain", "ranges", "json"}) {
    SCOPED_TRACE(format);
    RunResult result = run_format(format, {}, failing_reads(EIO, 600000));
    // The read that failed starts where the read-ahead had come to: from 600000 on, and
    // before the difference at 900000, which is never reached. Both files fail there:
    // the line names the one whose read failed first, which the reads beside the scan
    // decide (a window of one.bin read ahead from before 600000 holds good bytes).
    std::string prefix = "read error in 'one.bin' at offset ";
    if (result.errors.starts_with("duoscan: read error in 'two.bin' at offset "))
      prefix = "read error in 'two.bin' at offset ";
    const std::string suffix = ": Device I/O error";
    ASSERT_EQ(result.errors.rfind("duoscan: " + prefix, 0), 0u) << result.errors;
    const std::string rest = result.errors.substr(9 + prefix.size());
    const std::string offset = rest.substr(0, rest.find(':'));
    EXPECT_GE(std::stoll(offset), 600000);
    EXPECT_LT(std::stoll(offset), 900000);
    const std::string error = prefix + offset + suffix;
    EXPECT_EQ(result.errors, "duoscan: " + error + "\n");
    const std::string expected = std::string(format) == "plain" ? "5 5 01 02\n150 96 03 04\n"
                                 : std::string(format) == "ranges"
                                     ? "5 5 1\n150 150 1\n"
                                     : "{\"offset\":5,\"file1\":1,\"file2\":2}\n"
                                       "{\"offset\":150,\"file1\":3,\"file2\":4}\n"
                                       "{\"summary\":{\"file1\":\"one.bin\",\"file2\":\"two.bin\","
                                       "\"file1_length\":1000000,\"file2_length\":1000000,"
                                       "\"start\":0,\"end\":1000000,\"differences\":2,"
                                       "\"complete\":false,\"reached\":" +
                                           offset + ",\"error\":\"" + error + "\"}}\n";
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.exit_status, 2);
    if (std::string(format) == "json") {
      EXPECT_EQ(json_errors(dir, result.output), "");
    }
  }
}

TEST_F(FormatRunTest, AFirstReadThatFailsLeavesOnlyTheSummary) {
  make_pair({"", 1000, 1000, {{5, 1, 2}}, {}, {}, "", 0, 0, "", 0});
  RunResult result = run_format("json", {}, failing_reads(EIO, 0));
  EXPECT_EQ(result.output,
            "{\"summary\":{\"file1\":\"one.bin\",\"file2\":\"two.bin\",\"file1_length\":1000,"
            "\"file2_length\":1000,\"start\":0,\"end\":1000,\"differences\":0,"
            "\"complete\":false,\"reached\":0,\"error\":\"read error in 'one.bin' at offset 0: "
            "Device I/O "
            "error\"}}\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(json_errors(dir, result.output), "");
}

// Names as given, whatever their bytes, are valid JSON strings in the summary: valid UTF-8
// as it stands, any other byte as U+FFFD with the name's bytes in hexadecimal beside it, a
// quote and a backslash escaped.
TEST_F(FormatRunTest, NamesOfAnyBytesAreValidJson) {
  const std::string latin1 = "caf\xE9 \"1\".bin";
  const std::string utf8 = "na\xC3\xAFve\\\x01.bin";
  dir.make_file(latin1, "abc");
  dir.make_file(utf8, "abd");
  RunRequest request;
  request.arguments = {"--format=json", latin1, utf8};
  request.working_directory = dir.path();
  RunResult result = run_duoscan(request);
  EXPECT_EQ(result.output,
            "{\"offset\":2,\"file1\":99,\"file2\":100}\n"
            "{\"summary\":{\"file1\":\"caf\\uFFFD \\\"1\\\".bin\","
            "\"file1_hex\":\"636166E9202231222E62696E\",\"file2\":\"na\xC3\xAFve\\\\"
            "\\u0001.bin\",\"file1_length\":3,\"file2_length\":3,\"start\":0,\"end\":3,"
            "\"differences\":1,\"complete\":true}}\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(json_errors(dir, result.output), "");
}

}  // namespace
}  // namespace e2e
