// End to end: what scripts are told. A table of command lines with what each writes to
// standard output and standard error and its status: a pair that differs past the classic
// default end, lengths that differ, switches that cannot be read, the short options, the
// same name twice, the reasons of a classic run; -i and -n held against cmp on real pairs;
// a reader that quits.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"
#include "support/report_text.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

constexpr const char* shell = "/bin/sh";

// Bytes that differ from offset to offset.
std::string varied(std::size_t length, unsigned seed = 0) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>('a' + (i * 7 + seed) % 23);
  return bytes;
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  // Standard output: exactly this, or (with output_is_end) ending with it.
  std::string output;
  bool output_is_end;
  std::string errors;
  int status;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string try_help = "Try 'duoscan --help'.\n";
const std::string past_default_end =
    "duoscan: stopped at the default end offset 100000000 of 200000000 bytes; give "
    "/E:200000000 to compare the rest\n";

// The files: big1.bin and big2.bin, 200000000 bytes that differ only at 150000000 ('A'
// against 'B'), holes elsewhere; abc.txt "abc" and abc0.txt "abc\0XYZ"; one.bin and two.bin,
// 20000 bytes that differ at 15000 ('x' against 'y'); -one.bin, a copy of one.bin.
const AnswerCase answer_cases[] = {
    // The default end is the classic report's only.
    {"far difference, --quiet", {"--quiet", "big1.bin", "big2.bin"}, "", false, "", 1},
    {"far difference, -s", {"-s", "big1.bin", "big2.bin"}, "", false, "", 1},
    {"far difference, plain",
     {"--format=plain", "big1.bin", "big2.bin"},
     "150000000 8F0D180 41 42\n",
     false,
     "",
     1},
    {"far difference, ranges",
     {"--format=ranges", "big1.bin", "big2.bin"},
     "150000000 150000000 1\n",
     false,
     "",
     1},
    {"far difference, json",
     {"--format=json", "big1.bin", "big2.bin"},
     "{\"offset\":150000000,\"file1\":65,\"file2\":66}\n"
     "{\"summary\":{\"file1\":\"big1.bin\",\"file2\":\"big2.bin\",\"file1_length\":"
     "200000000,"
     "\"file2_length\":200000000,\"start\":0,\"end\":200000000,\"differences\":1,"
     "\"complete\":true}}\n",
     false,
     "",
     1},
    // The classic report stops at its default end before the answer is known.
    {"far difference, --exit-code",
     {"--exit-code", "big1.bin", "big2.bin"},
     no_differences,
     true,
     past_default_end,
     2},
    {"far difference, classic",
     {"big1.bin", "big2.bin"},
     no_differences,
     true,
     past_default_end,
     0},
    {"far difference, -n to the end",
     {"-s", "-n", "200M", "big1.bin", "big2.bin"},
     "",
     false,
     "",
     1},
    {"far difference, -n before it",
     {"-sn", "150000000", "big1.bin", "big2.bin"},
     "",
     false,
     "",
     0},
    {"far difference, /E before it",
     {"-s", "big1.bin", "big2.bin", "/E:149999999"},
     "",
     false,
     "",
     0},
    // Lengths that differ are a difference, told as the formats tell it.
    {"lengths, --exit-code",
     {"--exit-code", "abc.txt", "abc0.txt"},
     no_differences,
     true,
     "duoscan: EOF on 'abc.txt' at offset 3\n",
     1},
    {"lengths, classic",
     {"abc.txt", "abc0.txt"},
     no_differences,
     true,
     "duoscan: EOF on 'abc.txt' at offset 3\n",
     0},
    {"lengths, --quiet", {"--quiet", "abc0.txt", "abc.txt"}, "", false, "", 1},
    {"lengths, ranges",
     {"--format=ranges", "abc0.txt", "abc.txt"},
     "",
     false,
     "duoscan: EOF on 'abc.txt' at offset 3\n",
     1},
    {"lengths, the range before the end",
     {"--exit-code", "abc.txt", "abc0.txt", "/E:2"},
     no_differences,
     true,
     "",
     0},
    // Switches that cannot be read: refused where a status is told, told after a classic
    // run.
    {"/E without a colon, --quiet",
     {"--quiet", "one.bin", "two.bin", "/E", "50"},
     "",
     false,
     "duoscan: '/E' has no value\n" + try_help,
     2},
    {"/E without a colon, --exit-code",
     {"--exit-code", "one.bin", "two.bin", "/E", "50"},
     "",
     false,
     "duoscan: '/E' has no value\n" + try_help,
     2},
    {"/E without a colon, classic",
     {"one.bin", "two.bin", "/E", "50"},
     pair_header(" 0 (FIRST byte)", " 0 (LAST = 20000 )") + no_differences,
     true,
     "duoscan: '/E' has no value: read as 0\nduoscan: '50': not a switch: ignored\n",
     0},
    {"/E:abc, json",
     {"--format=json", "one.bin", "two.bin", "/E:abc"},
     "",
     false,
     "duoscan: '/E:abc': not a number\n" + try_help,
     2},
    {"/E:abc, classic",
     {"one.bin", "two.bin", "/E:abc"},
     no_differences,
     true,
     "duoscan: '/E:abc': not a number: read as 0\n",
     0},
    {"/E:0x20, plain",
     {"--format=plain", "one.bin", "two.bin", "/E:0x20"},
     "",
     false,
     "duoscan: '/E:0x20': not a number\n" + try_help,
     2},
    {"/E:0x20, classic",
     {"one.bin", "two.bin", "/E:0x20"},
     no_differences,
     true,
     "duoscan: '/E:0x20': not a number: read as 0\n",
     0},
    {"/X:5, ranges",
     {"--format=ranges", "one.bin", "two.bin", "/X:5"},
     "",
     false,
     "duoscan: '/X:5': not a switch\n" + try_help,
     2},
    {"/X:5, classic",
     {"one.bin", "two.bin", "/X:5"},
     "OFFSET::   15000\xFAHex 3A98       Dec 120 <> 121    Hex 78 <> 79    Char x <> y\r\n",
     true,
     "duoscan: '/X:5': not a switch: ignored\n",
     0},
    {"a stray 50, --quiet",
     {"-q", "one.bin", "two.bin", "50"},
     "",
     false,
     "duoscan: '50': not a switch\n" + try_help,
     2},
    // Short options and cmp's spellings.
    {"-q", {"-q", "one.bin", "two.bin"}, "", false, "", 1},
    {"--silent", {"--silent", "one.bin", "two.bin"}, "", false, "", 1},
    {"-sn before the difference", {"-sn", "15000", "one.bin", "two.bin"}, "", false, "", 0},
    {"-sn100 after a skip", {"-sn100", "-i", "14950", "one.bin", "two.bin"}, "", false, "", 1},
    {"-n with a suffix", {"-s", "-n", "14KiB", "one.bin", "two.bin"}, "", false, "", 0},
    {"-n counts from /S",
     {"--format=ranges", "-n", "2", "one.bin", "two.bin", "/S:14999"},
     "15000 15000 1\n",
     false,
     "",
     1},
    {"-n and /E, the nearer end",
     {"-s", "-n", "20000", "one.bin", "two.bin", "/E:14999"},
     "",
     false,
     "",
     0},
    {"-i counts /S from the skip",
     {"--format=plain", "-i", "10000", "one.bin", "two.bin", "/S:5000", "/E:5000"},
     "5000 1388 78 79\n",
     false,
     "",
     1},
    {"-n 0 compares nothing",
     {"--format=ranges", "-n", "0", "one.bin", "two.bin"},
     "",
     false,
     "",
     0},
    {"an unknown short option",
     {"-x", "one.bin", "two.bin"},
     "",
     false,
     "duoscan: invalid option -- 'x'\n" + try_help,
     2},
    {"a grouped unknown one",
     {"-sx", "one.bin", "two.bin"},
     "",
     false,
     "duoscan: invalid option -- 'x'\n" + try_help,
     2},
    {"-n without its value",
     {"one.bin", "two.bin", "-n"},
     "",
     false,
     "duoscan: option requires an argument -- 'n'\n" + try_help,
     2},
    {"-n with a wrong suffix",
     {"-n", "1b", "one.bin", "two.bin"},
     "",
     false,
     "duoscan: invalid --bytes value '1b'\n" + try_help,
     2},
    {"-V",
     {"-V"},
     "duoscan " DUOSCAN_VERSION
     "\nMIT License: free to use, copy, change and share; no warranty.\n",
     false,
     "",
     0},
    // A name that begins with "-": after "--", or as ./-name. Once a file name in the
    // classic command line, -one.bin is an option now.
    {"a -name after --", {"--quiet", "--", "-one.bin", "one.bin"}, "", false, "", 0},
    {"a -name as ./-name", {"--quiet", "./-one.bin", "one.bin"}, "", false, "", 0},
    {"a -name unprotected",
     {"-one.bin", "one.bin"},
     "",
     false,
     "duoscan: invalid option -- 'o'\n" + try_help,
     2},
    // The same name twice: compared by the script modes, refused by the classic report.
    {"the same name, --quiet", {"--quiet", "one.bin", "one.bin"}, "", false, "", 0},
    {"the same name, json",
     {"--format=json", "one.bin", "one.bin"},
     "{\"summary\":{\"file1\":\"one.bin\",\"file2\":\"one.bin\",\"file1_length\":20000,"
     "\"file2_length\":20000,\"start\":0,\"end\":20000,\"differences\":0,\"complete\":true}}\n",
     false,
     "",
     0},
    // Its report redirected, the classic run says why on standard error too.
    {"the same name, classic",
     {"--exit-code", "one.bin", "one.bin"},
     "ERROR!  YOU MUST SPECIFY TWO >>>DIFFERENT<<< FILES TO COMPARE...\r\n",
     true,
     "duoscan: 'one.bin' and 'one.bin' are the same name\n",
     2},
    {"one name, classic",
     {"--exit-code", "one.bin"},
     "differences in DECimal, HEXadecimal and ASCII CHaRacter values.\r\n\r\n",
     true,
     "duoscan: two file names are needed\n",
     2},
    // A classic run says why after its report.
    {"a file that is missing",
     {"--exit-code", "one.bin", "missing.bin"},
     banner + "ERROR!  CAN'T OPEN FILE2 'missing.bin' - TRY AGAIN...\r\n",
     false,
     "duoscan: cannot open 'missing.bin': No such file or directory\n",
     2},
    {"a directory",
     {"one.bin", "."},
     "ERROR!  CAN'T OPEN FILE2 '.' - TRY AGAIN...\r\n",
     true,
     "duoscan: cannot open '.': Is a directory\n",
     0},
    {"a value too large",
     {"--exit-code", "one.bin", "two.bin", "/E:1E999"},
     "\r\nOverflow in read_switches\r\n",
     true,
     "duoscan: Overflow in /E:1E999\n",
     2},
};

class ScriptAnswerTest : public ::testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override {
    constexpr std::int64_t big = 200000000;
    dir.make_sparse("big1.bin", big);
    dir.make_sparse("big2.bin", big);
    dir.write_at("big1.bin", 150000000, "A");
    dir.write_at("big2.bin", 150000000, "B");
    dir.make_file("abc.txt", "abc");
    dir.make_file("abc0.txt", std::string("abc\0XYZ", 7));
    std::string one(20000, 'x');
    dir.make_file("one.bin", one);
    dir.make_file("-one.bin", one);
    one[15000] = 'y';
    dir.make_file("two.bin", one);
  }

  RunResult run(const std::vector<std::string>& arguments) {
    RunRequest request;
    request.arguments = arguments;
    return run_in(dir, std::move(request));
  }

  TempDir dir;
};

TEST_P(ScriptAnswerTest, EachStreamAndTheStatusSayWhatHappened) {
  const AnswerCase& c = GetParam();
  RunResult result = run(c.arguments);
  if (c.output_is_end) {
    EXPECT_TRUE(result.output.size() >= c.output.size() &&
                result.output.compare(result.output.size() - c.output.size(), c.output.size(),
                                      c.output) == 0)
        << "output ends otherwise:\n"
        << result.output;
  } else {
    EXPECT_EQ(result.output, c.output);
  }
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_EQ(result.exit_status, c.status);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ScriptAnswerTest, ::testing::ValuesIn(answer_cases),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// --- -i and -n held against cmp ---------------------------------------------------------

// A run of cmp (found on the PATH) on the arguments, in dir.
RunResult run_cmp(const TempDir& dir, const std::vector<std::string>& arguments) {
  RunRequest request;
  // The launcher's script runs cmp where duoscan would have been run.
  request.launcher = {shell, "-c", "exec cmp \"$@\""};
  request.arguments = arguments;
  request.working_directory = dir.path();
  return run_duoscan(request);
}

// Each differing byte as "number value1 value2", the byte numbered from 1 as cmp numbers
// it, the values in decimal: from duoscan's plain listing (offset, hex offset, hex values)
// and from cmp -l (number, octal values).
std::vector<std::string> plain_bytes(const std::string& plain) {
  std::vector<std::string> lines;
  std::istringstream in(plain);
  std::string offset;
  std::string hex;
  std::string x1;
  std::string x2;
  while (in >> offset >> hex >> x1 >> x2) {
    lines.push_back(std::to_string(std::stoll(offset) + 1) + ' ' +
                    std::to_string(std::stoi(x1, nullptr, 16)) + ' ' +
                    std::to_string(std::stoi(x2, nullptr, 16)));
  }
  return lines;
}

std::vector<std::string> cmp_bytes(const std::string& listed) {
  std::vector<std::string> lines;
  std::istringstream in(listed);
  std::string number;
  std::string x1;
  std::string x2;
  while (in >> number >> x1 >> x2) {
    lines.push_back(number + ' ' + std::to_string(std::stoi(x1, nullptr, 8)) + ' ' +
                    std::to_string(std::stoi(x2, nullptr, 8)));
  }
  return lines;
}

TEST(AgainstCmpTest, SkipsAndLimitsCompareWhatCmpCompares) {
  TempDir dir;
  // Scattered differences; a longer twin; the same bytes two further on.
  std::string a = varied(30000);
  std::string b = a;
  for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{1023}, std::size_t{1024},
                         std::size_t{10001}, std::size_t{29999}})
    b[at] = static_cast<char>(b[at] ^ 0x21);
  dir.make_file("a.bin", a);
  dir.make_file("b.bin", b);
  dir.make_file("long.bin", a + varied(5000, 3));
  dir.make_file("shifted.bin", "xy" + a);
  const std::vector<std::vector<std::string>> pairs = {
      {"a.bin", "b.bin"}, {"a.bin", "long.bin"}, {"a.bin", "shifted.bin"}, {"long.bin", "a.bin"}};
  const std::vector<std::vector<std::string>> skips = {
      {},           {"-i", "5"},        {"-i", "0:2"},  {"-i", "2:0"},
      {"-i", "1K"}, {"-i", "1kB:1002"}, {"-i", "40000"}};
  const std::vector<std::vector<std::string>> limits = {
      {}, {"-n", "1"}, {"-n", "1024"}, {"-n", "10K"}, {"-n", "0"}};
  for (const auto& pair : pairs) {
    for (const auto& skip : skips) {
      for (const auto& limit : limits) {
        std::vector<std::string> options = skip;
        options.insert(options.end(), limit.begin(), limit.end());
        std::string trace = pair[0] + " " + pair[1];
        for (const std::string& option : options)
          trace += " " + option;
        SCOPED_TRACE(trace);
        std::vector<std::string> quiet = {"-s"};
        quiet.insert(quiet.end(), options.begin(), options.end());
        quiet.insert(quiet.end(), pair.begin(), pair.end());
        RunRequest ours;
        ours.arguments = quiet;
        ours.working_directory = dir.path();
        RunResult duoscan_quiet = run_duoscan(ours);
        RunResult cmp_quiet = run_cmp(dir, quiet);
        EXPECT_EQ(duoscan_quiet.exit_status, cmp_quiet.exit_status);

        std::vector<std::string> listed = {"-l"};
        listed.insert(listed.end(), options.begin(), options.end());
        listed.insert(listed.end(), pair.begin(), pair.end());
        std::vector<std::string> plain = {"--format=plain"};
        plain.insert(plain.end(), options.begin(), options.end());
        plain.insert(plain.end(), pair.begin(), pair.end());
        ours.arguments = plain;
        RunResult duoscan_plain = run_duoscan(ours);
        RunResult cmp_listed = run_cmp(dir, listed);
        EXPECT_EQ(plain_bytes(duoscan_plain.output), cmp_bytes(cmp_listed.output));
        EXPECT_EQ(duoscan_plain.exit_status, cmp_listed.exit_status);
        // Both tell the end of the shorter file, or neither does.
        EXPECT_EQ(duoscan_plain.errors.find("EOF on") != std::string::npos,
                  cmp_listed.errors.find("EOF on") != std::string::npos)
            << duoscan_plain.errors << " / " << cmp_listed.errors;
      }
    }
  }
}

// --- a reader that quits --------------------------------------------------------------------

// The reader of standard output goes after two lines (head): the run ends quietly, with
// the status of what it had found.
TEST(ReaderThatQuitsTest, TheRunEndsQuietlyWithWhatItFound) {
  TempDir dir;
  dir.make_file("dense1.bin", std::string(2000000, 'x'));
  dir.make_file("dense2.bin", std::string(2000000, 'y'));
  dir.make_file("same.bin", std::string(2000000, 'x'));
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {{"--format=plain", "dense1.bin", "dense2.bin"}, "0 0 78 79\n1 1 78 79\n", 1},
      {{"--format=json", "dense1.bin", "dense2.bin"},
       "{\"offset\":0,\"file1\":120,\"file2\":121}\n{\"offset\":1,\"file1\":120,\"file2\":121}\n",
       1},
      {{"--exit-code", "dense1.bin", "dense2.bin"},
       "\r\nDUOSCAN v1.00 - The BYTE for BYTE File "
       "Comparison Utility - 03/05/93\r\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    RunRequest request;
    request.launcher = {"/bin/bash", "-c", "\"$0\" \"$@\" | head -2; exit ${PIPESTATUS[0]}"};
    request.arguments = c.arguments;
    request.working_directory = dir.path();
    RunResult result = run_duoscan(request);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exit_status, c.status);
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// caf\xE9 (Latin-1) and café (UTF-8) are two files whose names once read alike in JSON: the
// one that is not valid UTF-8 has its bytes beside it, and a script opens it by them.
TEST(NamesThatReadAlikeTest, TheJsonSummaryTellsThemApart) {
  TempDir dir;
  dir.make_file("caf\xE9", "abc");
  dir.make_file("caf\xC3\xA9", "abd");
  RunRequest request;
  request.arguments = {"--format=json", "caf\xE9", "caf\xC3\xA9"};
  request.working_directory = dir.path();
  RunResult result = run_duoscan(request);
  EXPECT_EQ(result.output,
            "{\"offset\":2,\"file1\":99,\"file2\":100}\n"
            "{\"summary\":{\"file1\":\"caf\\uFFFD\",\"file1_hex\":\"636166E9\",\"file2\":\"caf"
            "\xC3\xA9\",\"file1_length\":3,\"file2_length\":3,\"start\":0,\"end\":3,"
            "\"differences\":1,\"complete\":true}}\n");
  EXPECT_EQ(result.exit_status, 1);
  // The bytes of file1_hex, read back from the summary, name the file compared.
  const std::string key = "\"file1_hex\":\"";
  std::size_t from = result.output.find(key);
  ASSERT_NE(from, std::string::npos);
  from += key.size();
  const std::string hex = result.output.substr(from, result.output.find('"', from) - from);
  std::string name;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    name += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  EXPECT_TRUE(dir.exists(name));
  request.arguments = {"--quiet", name, "caf\xE9"};
  EXPECT_EQ(run_duoscan(request).exit_status, 0);
}

}  // namespace
}  // namespace e2e
