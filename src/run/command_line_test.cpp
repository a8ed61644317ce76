#include "run/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run/listed_text_test_support.h"
#include "run/read_number.h"

namespace run {
namespace {

std::vector<std::string> words_of(const WordTable& table) {
  std::vector<std::string> words;
  for (std::int64_t i = 1; i <= table.word_count && i <= WordTable::capacity; ++i)
    words.push_back(table.word(i));
  return words;
}

struct TakeCase {
  std::vector<std::string> arguments;
  std::int64_t word_count;
  std::vector<std::string> words;
};

// A case prints as its arguments in test listings.
void PrintTo(const TakeCase& c, std::ostream* os) {
  for (const std::string& argument : c.arguments)
    *os << listed_text(argument) << ' ';
}

const TakeCase take_cases[] = {
    {{}, 0, {}},
    {{"a.bin"}, 1, {"a.bin"}},
    {{"a.bin", "b.bin", "/s:10"}, 3, {"a.bin", "b.bin", "/s:10"}},
    // The names as given: blanks, tabs, tildes, braces, bytes above 127 and case.
    {{"my file", "\t B "}, 2, {"my file", "\t B "}},
    {{"notes.txt~", "{a}|b\x7f"}, 2, {"notes.txt~", "{a}|b\x7f"}},
    {{"caf\xc3\xa9.bin", "\xe9\r\n"}, 2, {"caf\xc3\xa9.bin", "\xe9\r\n"}},
    {{"", ""}, 2, {"", ""}},
    {{"A.BIN\tB.BIN"}, 1, {"A.BIN\tB.BIN"}},
    // A switch word keeps the codes 33 to 122 only, blanks included in what goes.
    {{"a", "b", "/s:1 0", "\t/E:~5\xe9\r", " "}, 5, {"a", "b", "/s:10", "/E:5", ""}},
    {{"1", "2", "3", "4", "5", "6", "7", "8"}, 8, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
     10,
     {"1", "2", "3", "4", "5", "6", "7", "8"}},
};

class TakeWordsTest : public testing::TestWithParam<TakeCase> {};

TEST_P(TakeWordsTest, NamesAsGivenSwitchWordsOfPrintableCodes) {
  const TakeCase& c = GetParam();
  WordTable table = take_words(c.arguments);
  EXPECT_EQ(table.word_count, c.word_count);
  EXPECT_EQ(words_of(table), c.words);
}

INSTANTIATE_TEST_SUITE_P(Arguments, TakeWordsTest, testing::ValuesIn(take_cases));

struct SwitchCase {
  std::vector<std::string> arguments;
  Settings expected;
};

// A case prints as its arguments in test listings.
void PrintTo(const SwitchCase& c, std::ostream* os) {
  for (const std::string& argument : c.arguments)
    *os << listed_text(argument) << ' ';
}

const SwitchCase switch_cases[] = {
    {{"A", "B"}, {0, 100000000, 0}},
    {{"A", "B", "/S:1000"}, {1000, 100000000, 0}},
    {{"a", "b", "/s:10"}, {10, 100000000, 0}},
    {{"A", "B", "/E=2000"}, {0, 2000, 0}},
    {{"A", "B", "/P24"}, {0, 100000000, 4}},
    {{"A", "B", "/E"}, {0, 0, 0}},
    {{"A", "B", "/S:&H400"}, {1024, 100000000, 0}},
    {{"A", "B", "/P:20LINES"}, {0, 100000000, 20}},
    {{"A", "B", "/X:5"}, {0, 100000000, 0}},
    {{"A", "B", "S:10"}, {0, 100000000, 0}},
    {{"A", "B", "/S:10", "/S:20"}, {20, 100000000, 0}},
    {{"A", "B", "/S:&HFFFF"}, {-1, 100000000, 0}},
    {{"A", "B", "/P:-3"}, {0, 100000000, -3}},
    {{"A", "B", "/S:2.5", "/E:3.5"}, {2, 4, 0}},
    {{"A", "B", "/S:4500000000"}, {4500000000, 100000000, 0}},
    {{"A", "B", "/S:-5"}, {-5, 100000000, 0}},
    {{"A", "B", "/E:-7"}, {0, -7, 0}},
    {{"A", "B", "/S:300", "/E:200"}, {300, 200, 0}},
    {{"A", "B", "/E:999999"}, {0, 999999, 0}},
    {{"a", "b", "/s:10", "/e:&h400"}, {10, 1024, 0}},
    {{"A", "B", "/S:1E3", "/E:25E2"}, {1000, 2500, 0}},
    {{"A", "B", "/S:12.5", "/E:13.5"}, {12, 14, 0}},
    {{"A", "B", "/P:1"}, {0, 100000000, 1}},
    {{"a", "b", "/p:24"}, {0, 100000000, 24}},
    {{"A", "B", "/P:2.5"}, {0, 100000000, 2}},
    {{"A", "B", ""}, {0, 100000000, 0}},
    {{"A", "B", "/S:7 "}, {7, 100000000, 0}},
    // Words past the eighth have no place in the table and are ignored, even one that
    // could not be read.
    {{"A", "B", "3", "4", "5", "6", "7", "8", "/S:5"}, {0, 100000000, 0}},
    {{"A", "B", "3", "4", "5", "6", "7", "/S:5"}, {5, 100000000, 0}},
    {{"A", "B", "/S:1", "/S:2", "/S:3", "/S:4", "/S:5", "/S:6", "/S:7"}, {6, 100000000, 0}},
    {{"A", "B", "/S:1", "/S:2", "/S:3", "/S:4", "/S:5", "/S:6", "/S:1E999"}, {6, 100000000, 0}},
};

class ReadSwitchesTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(ReadSwitchesTest, SetsTheRange) {
  const SwitchCase& c = GetParam();
  Settings settings;
  read_switches(take_words(c.arguments), settings);
  EXPECT_EQ(settings.start_offset, c.expected.start_offset);
  EXPECT_EQ(settings.end_offset, c.expected.end_offset);
  EXPECT_EQ(settings.page_length, c.expected.page_length);
}

INSTANTIATE_TEST_SUITE_P(Words, ReadSwitchesTest, testing::ValuesIn(switch_cases));

TEST(SwitchValueTest, AValueThatCannotBeReadEndsTheRunWithItsMessage) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"A", "B", "/S:1E999"}, "Overflow"},
      {{"A", "B", "/S:99999%"}, "Type mismatch"},
      {{"A", "B", "/E:-&H1"}, "Type mismatch"},
      // Every word's value is read before its code is looked at.
      {{"A", "B", "/X:1E999"}, "Overflow"},
      // Past the range of a whole offset.
      {{"A", "B", "/S:1E19"}, "Overflow"},
      {{"A", "B", "/S:1E300"}, "Overflow"},
  };
  for (const auto& [arguments, message] : cases) {
    Settings settings;
    std::string error;
    try {
      read_switches(take_words(arguments), settings);
    } catch (const NumberError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, message) << arguments.back();
  }
}

TEST(SwitchValueTest, AValueThatCannotBeHeldNamesItsWord) {
  Settings settings;
  try {
    read_switches(take_words({"A", "B", "/S:1", "/E:1E999"}), settings);
    ADD_FAILURE() << "no NumberError";
  } catch (const NumberError& error) {
    EXPECT_STREQ(error.what(), "Overflow");
    EXPECT_EQ(error.word(), "/E:1E999");
  }
}

// What an argument list gives: the options as a compact text (one letter each: h help,
// v version, e exit-code, q quiet, p progress, n no-progress; then n=LIMIT, i=SKIP1:SKIP2
// and the format) and the words, or the error.
struct ArgumentsCase {
  std::vector<std::string> arguments;
  std::string options;
  std::vector<std::string> words;
  std::string error;
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) {
  for (const std::string& argument : c.arguments)
    *os << listed_text(argument) << ' ';
}

std::string options_text(const Options& options) {
  std::string text;
  if (options.help) text += 'h';
  if (options.version) text += 'v';
  if (options.exit_code) text += 'e';
  if (options.quiet) text += 'q';
  if (options.progress) text += 'p';
  if (options.no_progress) text += 'n';
  if (options.bytes >= 0) text += " n=" + std::to_string(options.bytes);
  if (options.skips_given)
    text += " i=" + std::to_string(options.skip1) + ":" + std::to_string(options.skip2);
  if (options.format) {
    switch (*options.format) {
      case Format::plain:
        text += " plain";
        break;
      case Format::json:
        text += " json";
        break;
      case Format::ranges:
        text += " ranges";
        break;
      case Format::hex:
        text += " hex";
        break;
    }
  }
  if (options.map) text += " map";
  if (options.map_columns != 0)
    text += "=" + std::to_string(options.map_columns) + "x" + std::to_string(options.map_rows);
  if (!options.map_svg.empty()) text += " svg=" + options.map_svg;
  if (options.summary) text += " summary";
  if (options.color == Color::always) text += " color";
  if (options.color == Color::never) text += " no-color";
  if (options.context != 2) text += " context=" + std::to_string(options.context);
  return text;
}

const ArgumentsCase arguments_cases[] = {
    {{}, "", {}, ""},
    {{"a", "b", "/S:10"}, "", {"a", "b", "/S:10"}, ""},
    // Options wherever they stand: before, between and after the names and switches.
    {{"--quiet", "a", "b"}, "q", {"a", "b"}, ""},
    {{"a", "--exit-code", "b"}, "e", {"a", "b"}, ""},
    {{"a", "b", "/E:5", "--no-progress"}, "n", {"a", "b", "/E:5"}, ""},
    {{"--quiet", "a", "--exit-code", "b", "--no-progress"}, "eqn", {"a", "b"}, ""},
    // Of --progress and --no-progress, the last one given counts.
    {{"a", "--progress", "b"}, "p", {"a", "b"}, ""},
    {{"--progress", "a", "b", "--no-progress"}, "n", {"a", "b"}, ""},
    {{"--no-progress", "--progress", "a", "b"}, "p", {"a", "b"}, ""},
    {{"--pro", "a", "b"}, "p", {"a", "b"}, ""},
    // A lone "--" is dropped and ends the options, wherever it stands.
    {{"--", "--quiet", "b"}, "", {"--quiet", "b"}, ""},
    {{"a", "--", "--b"}, "", {"a", "--b"}, ""},
    {{"--quiet", "a", "b", "--"}, "q", {"a", "b"}, ""},
    {{"--", "a", "--", "b"}, "", {"a", "--", "b"}, ""},
    // A single dash is a word; a dash and a letter is a short option (it was a word
    // before there were short options: a name that begins with "-" follows "--").
    {{"-", "-q", "b"}, "q", {"-", "b"}, ""},
    {{"--", "-q", "b"}, "", {"-q", "b"}, ""},
    {{"./-q", "b"}, "", {"./-q", "b"}, ""},
    // Short options, alone and grouped; a value is the rest of the word or the next one.
    {{"-q", "a", "b"}, "q", {"a", "b"}, ""},
    {{"a", "-s", "b"}, "q", {"a", "b"}, ""},
    {{"--silent", "a", "b"}, "q", {"a", "b"}, ""},
    {{"--sil", "a", "b"}, "q", {"a", "b"}, ""},
    {{"-h"}, "h", {}, ""},
    {{"-V"}, "v", {}, ""},
    {{"-hx"}, "h", {}, ""},
    {{"-sn", "100", "a", "b"}, "q n=100", {"a", "b"}, ""},
    {{"-sn100", "a", "b"}, "q n=100", {"a", "b"}, ""},
    {{"-n", "100", "-s", "a", "b"}, "q n=100", {"a", "b"}, ""},
    {{"--bytes=7", "a", "b"}, " n=7", {"a", "b"}, ""},
    {{"--by", "7", "a", "b"}, " n=7", {"a", "b"}, ""},
    {{"-i", "10", "a", "b"}, " i=10:10", {"a", "b"}, ""},
    {{"-i10:20", "a", "b"}, " i=10:20", {"a", "b"}, ""},
    {{"--ignore-initial=1K:2kB", "a", "b"}, " i=1024:2000", {"a", "b"}, ""},
    {{"-qi", "0:5", "-n", "3", "a", "b"}, "q n=3 i=0:5", {"a", "b"}, ""},
    // The last -n counts.
    {{"-n", "5", "-n", "9", "a", "b"}, " n=9", {"a", "b"}, ""},
    // Wrong short options and values.
    {{"-x", "a", "b"}, "", {}, "invalid option -- 'x'"},
    {{"-qx", "a", "b"}, "", {}, "invalid option -- 'x'"},
    {{"-l", "b"}, "", {}, "invalid option -- 'l'"},
    {{"a", "b", "-n"}, "", {}, "option requires an argument -- 'n'"},
    {{"-n", "1b", "a", "b"}, "", {}, "invalid --bytes value '1b'"},
    {{"-n", "-5", "a", "b"}, "", {}, "invalid --bytes value '-5'"},
    {{"-n", "8E", "a", "b"}, "", {}, "invalid --bytes value '8E'"},
    {{"-i", "1:2:3", "a", "b"}, "", {}, "invalid --ignore-initial value '1:2:3'"},
    {{"-i", ":2", "a", "b"}, "", {}, "invalid --ignore-initial value ':2'"},
    // Every beginning that fits one option alone is that option.
    {{"--q", "--exit", "--no-p", "a", "b"}, "eqn", {"a", "b"}, ""},
    {{"--he"}, "h", {}, ""},
    {{"--vers"}, "v", {}, ""},
    // The format: after "=", or as the next argument; the last one counts.
    {{"--format=plain", "a", "b"}, " plain", {"a", "b"}, ""},
    {{"a", "--format", "json", "b"}, " json", {"a", "b"}, ""},
    {{"--form=json", "--format=ranges", "a", "b"}, " ranges", {"a", "b"}, ""},
    {{"--format", "--quiet"}, "", {}, "invalid format '--quiet'"},
    {{"--format="}, "", {}, "invalid format ''"},
    {{"--format=PLAIN"}, "", {}, "invalid format 'PLAIN'"},
    {{"--format=x", "--help"}, "", {}, "invalid format 'x'"},
    {{"a", "b", "--format"}, "", {}, "option '--format' needs a value"},
    // Wrong options: unknown, a value where none is taken, nothing after the dashes.
    {{"a", "--frob", "b"}, "", {}, "unknown option '--frob'"},
    {{"--frob=1"}, "", {}, "unknown option '--frob=1'"},
    {{"---quiet"}, "", {}, "unknown option '---quiet'"},
    {{"--quiet=yes"}, "", {}, "option '--quiet' takes no value"},
    {{"--=x"}, "", {}, "unknown option '--=x'"},
    {{"--Quiet"}, "", {}, "unknown option '--Quiet'"},
    // The first of --help, --version and an error decides; nothing after it is read.
    {{"--help", "--frob"}, "h", {}, ""},
    {{"--version", "--help"}, "v", {}, ""},
    {{"--quiet", "--help", "a", "b"}, "hq", {}, ""},
    {{"--frob", "--help"}, "", {}, "unknown option '--frob'"},
    {{"--", "--help"}, "", {"--help"}, ""},
    // The views: a map of the size asked (a value only after "="), its picture, the
    // summary, the side-by-side rows with their colour and context.
    {{"--map", "a", "b"}, " map", {"a", "b"}, ""},
    {{"--map=120x40", "a", "b"}, " map=120x40", {"a", "b"}, ""},
    {{"--map", "64x16", "b"}, " map", {"64x16", "b"}, ""},
    {{"--map=64", "a", "b"}, "", {}, "invalid map size '64' (COLSxROWS, as 64x16)"},
    {{"--map=0x5"}, "", {}, "invalid map size '0x5' (COLSxROWS, as 64x16)"},
    {{"--map=5x-1"}, "", {}, "invalid map size '5x-1' (COLSxROWS, as 64x16)"},
    {{"--map-svg", "m.svg", "a", "b"}, " svg=m.svg", {"a", "b"}, ""},
    {{"--map-s=m.svg", "--map", "a"}, " map svg=m.svg", {"a"}, ""},
    {{"--m", "a"}, "", {}, "option '--m' is ambiguous"},
    {{"--map-svg="}, "", {}, "option '--map-svg' needs a file name"},
    {{"--quiet", "--map-svg=m.svg", "a", "b"},
     "",
     {},
     "option '--map-svg' does not go with --quiet, which stops at the first difference"},
    {{"--map-svg", "m.svg", "-s", "--map", "--format=json"},
     "",
     {},
     "option '--map-svg' does not go with --quiet, which stops at the first difference"},
    {{"--map", "--format=plain"}, "", {}, "option '--map' goes with --format=json only"},
    {{"--format=hex", "--map=2x2"}, "", {}, "option '--map' goes with --format=json only"},
    {{"--map", "--format=json", "a"}, " json map", {"a"}, ""},
    {{"--summary", "--format=json"}, " json summary", {}, ""},
    {{"--format=hex", "--color", "a"}, " hex color", {"a"}, ""},
    {{"--format=hex", "--color=never", "--context", "0"}, " hex no-color context=0", {}, ""},
    {{"--color=auto", "--context=10"}, " context=10", {}, ""},
    {{"--color=sometimes"}, "", {}, "invalid color 'sometimes' (auto, always or never)"},
    {{"--context=-1"}, "", {}, "invalid context '-1' (a number of rows)"},
    {{"--context=two"}, "", {}, "invalid context 'two' (a number of rows)"},
};

class ReadArgumentsTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadArgumentsTest, TakesTheOptionsOutOfTheWords) {
  const ArgumentsCase& c = GetParam();
  Arguments read = read_arguments(c.arguments);
  EXPECT_EQ(read.error, c.error);
  if (!c.error.empty()) return;
  EXPECT_EQ(options_text(read.options), c.options);
  EXPECT_EQ(read.words, c.words);
}

// What a failed allocation learns of the options must be what the run would have had.
TEST_P(ReadArgumentsTest, PeekingFindsWhetherTheRunIsForScripts) {
  const ArgumentsCase& c = GetParam();
  std::vector<const char*> pointers;
  for (const std::string& argument : c.arguments)
    pointers.push_back(argument.c_str());
  Options peeked = peek_options(static_cast<int>(pointers.size()), pointers.data());
  Options read = read_arguments(c.arguments).options;
  if (!c.error.empty()) return;
  EXPECT_EQ(peeked.for_scripts(), read.for_scripts());
  EXPECT_EQ(peeked.tells_status(), read.tells_status());
}

INSTANTIATE_TEST_SUITE_P(Lists, ReadArgumentsTest, testing::ValuesIn(arguments_cases));

TEST(OptionsTest, QuietAndTheFormatsAreForScriptsAndTellTheStatus) {
  Options options;
  EXPECT_FALSE(options.for_scripts());
  EXPECT_FALSE(options.tells_status());
  options.exit_code = true;
  EXPECT_FALSE(options.for_scripts());
  EXPECT_TRUE(options.tells_status());
  for (Format format : {Format::plain, Format::json, Format::ranges}) {
    Options formatted;
    formatted.format = format;
    EXPECT_TRUE(formatted.for_scripts());
    EXPECT_TRUE(formatted.tells_status());
  }
  Options quiet;
  quiet.quiet = true;
  EXPECT_TRUE(quiet.for_scripts());
  EXPECT_TRUE(quiet.tells_status());
}

TEST(OptionsTest, TheTextMapReadsKeysAndItsJsonFormDoesNot) {
  Options map;
  map.map = true;
  EXPECT_TRUE(map.for_scripts());
  EXPECT_TRUE(map.map_text());
  EXPECT_TRUE(map.reads_keys());
  map.format = Format::json;
  EXPECT_FALSE(map.map_text());
  EXPECT_FALSE(map.reads_keys());
  Options classic;
  EXPECT_TRUE(classic.reads_keys());
  classic.format = Format::hex;
  EXPECT_FALSE(classic.reads_keys());
}

TEST(UpperCaseTest, TurnsOnlyLettersAToZ) {
  EXPECT_EQ(upper_case("a.Bin-z_@[`{"), "A.BIN-Z_@[`{");
}

}  // namespace
}  // namespace run

namespace run {
namespace {

// LIMIT and SKIP as cmp takes them (GNU cmp 3.8 accepts and refuses the same texts).
TEST(ByteCountTest, ReadsCmpNumbersAndSuffixes) {
  const std::pair<const char*, std::int64_t> counts[] = {
      {"0", 0},
      {"100", 100},
      {"+5", 5},
      {" 5", 5},
      {"0x10", 16},
      {"010", 8},
      {"1k", 1024},
      {"1K", 1024},
      {"1KiB", 1024},
      {"1kiB", 1024},
      {"1kB", 1000},
      {"1KB", 1000},
      {"3M", 3 * 1024 * 1024},
      {"2MB", 2000000},
      {"1G", std::int64_t{1} << 30},
      {"1GB", 1000000000},
      {"1T", std::int64_t{1} << 40},
      {"1P", std::int64_t{1} << 50},
      {"7E", std::int64_t{7} << 60},
      {"9223372036854775807", 9223372036854775807},
  };
  for (const auto& [text, value] : counts) {
    EXPECT_EQ(read_byte_count(text), std::optional<std::int64_t>(value)) << text;
  }
  for (const char* wrong : {"", "-5", "1.5", "1b", "1w", "1Z", "8E", "x", "0x", "1KIB", "10 ",
                            "9223372036854775808", "1 K"}) {
    EXPECT_EQ(read_byte_count(wrong), std::nullopt) << "'" << wrong << "'";
  }
}

// A switch that cannot be read as written is read as ever, and told.
TEST(SwitchProblemsTest, EachWordThatCannotBeReadIsToldWithWhatItWasReadAs) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> lines;  // line: read as
    std::int64_t end_offset;
  };
  const Case cases[] = {
      {{"A", "B", "/E:50"}, {}, 50},
      {{"A", "B", "/E", "50"}, {"'/E' has no value: read as 0", "'50': not a switch: ignored"}, 0},
      {{"A", "B", "/E:"}, {"'/E:' has no value: read as 0"}, 0},
      {{"A", "B", "/E:abc"}, {"'/E:abc': not a number: read as 0"}, 0},
      {{"A", "B", "/E:0x20"}, {"'/E:0x20': not a number: read as 0"}, 0},
      {{"A", "B", "/E:20abc"}, {"'/E:20abc': not a number: read as 20"}, 20},
      {{"A", "B", "/X:5"}, {"'/X:5': not a switch: ignored"}, 100000000},
      {{"A", "B", "50"}, {"'50': not a switch: ignored"}, 100000000},
      // Numbers as the reader takes them, marks and bases included, are no problem.
      {{"A", "B", "/E:&H10", "/S:1E3", "/P:7%", "/e:5"}, {}, 5},
  };
  for (const Case& c : cases) {
    Settings settings;
    std::vector<std::string> lines;
    for (const SwitchProblem& problem : read_switches(take_words(c.words), settings))
      lines.push_back(problem.line + ": " + problem.read_as);
    EXPECT_EQ(lines, c.lines) << c.words.back();
    EXPECT_EQ(settings.end_offset, c.end_offset) << c.words.back();
  }
}

// The help is made from the table that reads the options: every option and its other
// spellings are in it.
TEST(OptionHelpTest, EveryOptionIsShownWithItsOtherSpellings) {
  std::string shown;
  for (const OptionHelp& row : option_help())
    shown += row.short_names + " " + row.names + "\n";
  for (const char* name : {"--exit-code",
                           "--quiet",
                           "--silent",
                           "-q",
                           "-s",
                           "--format=FORMAT",
                           "--bytes=LIMIT",
                           "-n",
                           "--ignore-initial=SKIP1[:SKIP2]",
                           "-i",
                           "--progress",
                           "--no-progress",
                           "--help",
                           "-h",
                           "--version",
                           "-V",
                           "--map[=COLSxROWS]",
                           "--map-svg=FILE",
                           "--summary",
                           "--color[=WHEN]",
                           "--context=ROWS",
                           "--rsh=COMMAND",
                           "--remote-duoscan=PROGRAM",
                           "--timeout=SECONDS"}) {
    EXPECT_NE(shown.find(name), std::string::npos) << name;
  }
  // The server's own option is for the program that starts it, not for a user.
  EXPECT_EQ(shown.find("--serve-file"), std::string::npos) << shown;
  for (const OptionHelp& row : option_help())
    EXPECT_FALSE(row.help.empty()) << row.names;
  std::string switches;
  for (const OptionHelp& row : switch_help())
    switches += row.names + " " + row.help + "\n";
  EXPECT_NE(switches.find("/S:start first offset to compare (default 0)"), std::string::npos)
      << switches;
}

}  // namespace
}  // namespace run
