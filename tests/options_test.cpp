// End to end: the options of the built binary. Wherever an option stands it is taken out
// of the words; --help and --version answer without a run; a wrong option is two lines on
// standard error and status 2; --exit-code and --quiet give the status of every way out
// of a run, and --quiet leaves standard input unread.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"
#include "support/read_faults.h"

#ifndef DUOSCAN_VERSION
#error "DUOSCAN_VERSION names the project's version"
#endif

namespace e2e {
namespace {

constexpr const char* shell = "/bin/sh";

class OptionWordsTest : public DuoscanTest {
 protected:
  // one.bin and two.bin: 20000 bytes each, differing at offset 15000 only.
  void SetUp() override {
    std::string bytes(20000, 'x');
    dir.make_file("one.bin", bytes);
    bytes[15000] = 'y';
    dir.make_file("two.bin", bytes);
  }

  // A run that must end by itself; its status is the test's to judge.
  RunResult run_as(const RunRequest& asked) { return run_to_its_end(asked); }
  RunResult run(std::vector<std::string> arguments, std::string input_path = "/dev/zero") {
    return run_as(request(std::move(arguments), std::move(input_path)));
  }

  // The classic report of one.bin against two.bin.
  static std::string classic_report(const std::string& file1 = "one.bin",
                                    const std::string& file2 = "two.bin") {
    return header_lines(" NON-STOP", "Now Comparing... '" + file1 + "' <vs> '" + file2 + "'",
                        " 0 (FIRST byte)", " 20000 (LAST byte)") +
           "OFFSET::   15000\xFAHex 3A98       Dec 120 <> 121    Hex 78 <> 79    Char x <> y\r\n";
  }
};

TEST_F(OptionWordsTest, HelpShowsEverySwitchAndOptionTheKeysAndTheDefaultEnd) {
  // Names of files that do not exist: nothing is opened, so nothing is refused.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                    {"missing.bin", "--help", "other.bin"},
                                                    {"--quiet", "--he", "--frob"}}) {
    RunResult result = run(arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.errors, "");
    const std::string& help = result.output;
    EXPECT_EQ(
        help.rfind("Usage: duoscan [OPTION]... FILE1 FILE2 [/S:start] [/E:end] [/P:page]\n", 0), 0u)
        << help;
    for (const char* piece : {"\n  /S:start ",
                              "\n  /E:end ",
                              "\n  /P:page ",
                              "\n      --exit-code ",
                              "\n  -q, -s, --quiet, --silent\n",
                              "\n      --format=FORMAT ",
                              "plain, json or ranges",
                              "\n  -n, --bytes=LIMIT ",
                              "\n  -i, --ignore-initial=SKIP1[:SKIP2] ",
                              "\n      --progress ",
                              "\n      --no-progress ",
                              "\n  -h, --help ",
                              "\n  -V, --version ",
                              "\n      --map[=COLSxROWS] ",
                              "\n      --map-svg=FILE ",
                              "\n      --summary ",
                              "\n      --color[=WHEN] ",
                              "auto, always, never",
                              "\n      --context=ROWS ",
                              "\n      --rsh=COMMAND ",
                              "\n      --remote-duoscan=PROGRAM\n",
                              "\n      --timeout=SECONDS ",
                              "\n      -- ",
                              "ESC aborts",
                              "any key goes on after a page pause",
                              "banner and header lines\n",
                              "(with --format too: no listing)",
                              "ends at offset 100000000: give /E: a larger value\n"})
      EXPECT_NE(help.find(piece), std::string::npos) << piece;
    // Plain lines for a terminal of 80 columns: LF ends, no CR, no control code.
    std::size_t line_start = 0;
    for (std::size_t at = 0; at < help.size(); ++at) {
      EXPECT_TRUE(help[at] == '\n' || (help[at] >= 32 && help[at] < 127)) << at;
      if (help[at] == '\n') {
        EXPECT_LT(at - line_start, 80u) << help.substr(line_start, at - line_start);
        line_start = at + 1;
      }
    }
    EXPECT_EQ(help.back(), '\n');
  }
}

// Help or version text that cannot be written is a write error, told as such, status 2.
TEST_F(OptionWordsTest, HelpOrVersionThatCannotBeWrittenIsAWriteError) {
  for (const char* option : {"--help", "--version"}) {
    RunRequest asked = request({option});
    asked.launcher = {shell, "-c", "exec \"$0\" \"$@\" >/dev/full"};
    RunResult result = run_as(asked);
    EXPECT_EQ(result.exit_status, 2) << option;
    EXPECT_EQ(result.errors, "duoscan: write error: No space left on device\n") << option;
  }
}

TEST_F(OptionWordsTest, VersionNamesTheProjectVersionThenTheLicence) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"one.bin", "two.bin", "--vers"}}) {
    RunResult result = run(arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, "duoscan " DUOSCAN_VERSION
                             "\nMIT License: free to use, copy, change and share; no warranty.\n");
  }
}

struct WrongOptionCase {
  std::vector<std::string> arguments;
  const char* error;
};

void PrintTo(const WrongOptionCase& c, std::ostream* os) {
  for (const std::string& argument : c.arguments)
    *os << argument << ' ';
}

const WrongOptionCase wrong_option_cases[] = {
    {{"--frob"}, "unknown option '--frob'"},
    {{"one.bin", "two.bin", "--frob"}, "unknown option '--frob'"},
    {{"--quiet", "one.bin", "--frob=1", "two.bin"}, "unknown option '--frob=1'"},
    // A name that begins with "--" is an option unless it follows "--".
    {{"--x.bin", "two.bin"}, "unknown option '--x.bin'"},
    {{"one.bin", "two.bin", "--format=x"}, "invalid format 'x'"},
    {{"one.bin", "two.bin", "--format"}, "option '--format' needs a value"},
    {{"--exit-code=1", "one.bin", "two.bin"}, "option '--exit-code' takes no value"},
    {{"--frob", "--help"}, "unknown option '--frob'"},
};

class WrongOptionTest : public OptionWordsTest,
                        public ::testing::WithParamInterface<WrongOptionCase> {};

TEST_P(WrongOptionTest, IsTwoLinesOnStandardErrorAndStatusTwo) {
  RunResult result = run(GetParam().arguments);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors,
            std::string("duoscan: ") + GetParam().error + "\nTry 'duoscan --help'.\n");
}

INSTANTIATE_TEST_SUITE_P(Lists, WrongOptionTest, ::testing::ValuesIn(wrong_option_cases));

// Where the options and "--" stand, and what the run then compares.
struct PlacementCase {
  const char* name;
  std::vector<std::string> arguments;
  int exit_status;
  bool quiet;                      // nothing on standard output
  std::vector<std::string> names;  // as the classic report shows them
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

const PlacementCase placement_cases[] = {
    {"no option", {"one.bin", "two.bin"}, 0, false, {"one.bin", "two.bin"}},
    {"an option before the names",
     {"--exit-code", "one.bin", "two.bin"},
     1,
     false,
     {"one.bin", "two.bin"}},
    {"an option between the names",
     {"one.bin", "--exit-code", "two.bin"},
     1,
     false,
     {"one.bin", "two.bin"}},
    {"an option after a switch",
     {"one.bin", "two.bin", "/P:0", "--exit-code"},
     1,
     false,
     {"one.bin", "two.bin"}},
    {"-- before the names", {"--", "one.bin", "two.bin"}, 0, false, {"one.bin", "two.bin"}},
    {"-- between the names", {"one.bin", "--", "two.bin"}, 0, false, {"one.bin", "two.bin"}},
    {"-- at the end", {"one.bin", "two.bin", "--"}, 0, false, {"one.bin", "two.bin"}},
    {"a name that begins with -- after --",
     {"--exit-code", "--", "--x.bin", "two.bin"},
     1,
     false,
     {"--x.bin", "two.bin"}},
    {"a name that begins with -- as ./--", {"./--x.bin", "--quiet", "two.bin"}, 1, true, {}},
    {"an option after -- is a name",
     {"one.bin", "--", "--quiet"},
     0,
     false,
     {"one.bin", "--quiet"}},
    {"--quiet and --exit-code in any order",
     {"--quiet", "one.bin", "two.bin", "--exit-code"},
     1,
     true,
     {}},
};

class PlacementTest : public OptionWordsTest,
                      public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, OptionsAreTakenOutWhereverTheyStand) {
  const PlacementCase& c = GetParam();
  dir.make_file("--x.bin", std::string(20000, 'x'));
  RunResult result = run(c.arguments);
  EXPECT_EQ(result.exit_status, c.exit_status);
  // A classic report that went elsewhere than the terminal has its reasons told after it.
  EXPECT_EQ(result.errors, !c.quiet && c.names[1] == "--quiet"
                               ? "duoscan: cannot open '--quiet': No such file or directory\n"
                               : "");
  if (c.quiet) {
    EXPECT_EQ(result.output, "");
  } else if (c.names[1] == "--quiet") {
    // No such file: the open error of file 2 names it.
    EXPECT_EQ(result.output, banner + "ERROR!  CAN'T OPEN FILE2 '--quiet' - TRY AGAIN...\r\n");
  } else {
    EXPECT_EQ(result.output, classic_report(c.names[0], c.names[1]));
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, PlacementTest, ::testing::ValuesIn(placement_cases));

// One way out of a run of the binary, and its status with --exit-code and with --quiet.
struct WayOutCase {
  const char* name;
  std::vector<std::string> arguments;  // the options are added in front
  std::string input;                   // standard input
  int read_failure;                    // errno of every read from offset 10000 on; 0: none
  int exit_code;
  int quiet;
  const char* quiet_errors;
};

void PrintTo(const WayOutCase& c, std::ostream* os) {
  *os << c.name;
}

const WayOutCase way_out_cases[] = {
    {"fewer than two names",
     {"one.bin"},
     "/dev/zero",
     0,
     2,
     2,
     "duoscan: two file names are needed\nTry 'duoscan --help'.\n"},
    {"file 1 cannot be opened",
     {"none.bin", "two.bin"},
     "/dev/zero",
     0,
     2,
     2,
     "duoscan: cannot open 'none.bin': No such file or directory\n"},
    {"file 2 is a directory",
     {"one.bin", "."},
     "/dev/zero",
     0,
     2,
     2,
     "duoscan: cannot open '.': Is a directory\n"},
    // The classic report refuses the same name; --quiet compares the file with itself.
    {"the same name twice", {"one.bin", "one.bin"}, "/dev/zero", 0, 2, 0, ""},
    // Names in error lines cannot act on the terminal: their control bytes are escaped.
    {"a name with an ESC that cannot be opened",
     {"\x1b[2J", "two.bin"},
     "/dev/zero",
     0,
     2,
     2,
     "duoscan: cannot open '\\x1b[2J': No such file or directory\n"},
    {"the same name twice, with control bytes",
     {"a\x1b]0;t\a", "a\x1b]0;t\a"},
     "/dev/zero",
     0,
     2,
     0,
     ""},
    {"a switch value too large",
     {"one.bin", "two.bin", "/E:1E999"},
     "/dev/zero",
     0,
     2,
     2,
     "duoscan: Overflow in /E:1E999\n"},
    {"a read that fails",
     {"one.bin", "two.bin"},
     "/dev/zero",
     EIO,
     2,
     2,
     "duoscan: read error in 'one.bin' at offset 10000: Device I/O error\n"},
    {"the whole range, a difference", {"one.bin", "two.bin"}, "/dev/zero", 0, 1, 1, ""},
    {"the whole range, no difference",
     {"one.bin", "two.bin", "/E:14999"},
     "/dev/zero",
     0,
     0,
     0,
     ""},
    {"the same file under two names", {"one.bin", "./one.bin"}, "/dev/zero", 0, 0, 0, ""},
    // The end of the key input and ESC end the classic run; --quiet reads no key.
    {"the end of the key input", {"one.bin", "two.bin"}, "/dev/null", 0, 2, 1, ""},
    {"ESC", {"one.bin", "two.bin"}, "keys.in", 0, 2, 1, ""},
};

class ExitStatusTest : public OptionWordsTest, public ::testing::WithParamInterface<WayOutCase> {
 protected:
  RunResult run_with(const std::string& option) {
    const WayOutCase& c = GetParam();
    dir.make_file("keys.in", std::string(1, 27));
    dir.make_file("a\x1b]0;t\a", "x");
    std::vector<std::string> arguments = {option};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunRequest asked = request(arguments, c.input);
    if (c.read_failure != 0) asked.environment = failing_reads(c.read_failure, 10000);
    return run_as(asked);
  }
};

TEST_P(ExitStatusTest, ExitCodeTellsItAndTheReportStaysAsItWas) {
  RunResult told = run_with("--exit-code");
  EXPECT_EQ(told.exit_status, GetParam().exit_code);
  RunResult classic = run_with("--");
  EXPECT_EQ(classic.exit_status, 0);
  EXPECT_EQ(told.output, classic.output);
  EXPECT_EQ(told.errors, classic.errors);
}

TEST_P(ExitStatusTest, QuietTellsItWithOneLinePerErrorAndNothingOnStandardOutput) {
  RunResult quiet = run_with("--quiet");
  EXPECT_EQ(quiet.exit_status, GetParam().quiet);
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.errors, GetParam().quiet_errors);
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitStatusTest, ::testing::ValuesIn(way_out_cases));

// A report that cannot be written in full (a full disk) is trouble.
TEST_F(OptionWordsTest, AReportNotWrittenInFullGivesStatusTwo) {
  for (const char* option : {"--exit-code", "--"}) {
    RunRequest asked = request({option, "one.bin", "two.bin"});
    asked.launcher = {shell, "-c", "exec \"$0\" \"$@\" >/dev/full"};
    RunResult result = run_as(asked);
    EXPECT_EQ(result.exit_status, std::string(option) == "--" ? 0 : 2) << option;
    EXPECT_EQ(result.errors.rfind("duoscan: the report is incomplete: ", 0), 0u) << result.errors;
  }
}

// A reader that goes away before the report is whole (a pipe into head) ends the run
// quietly, with the status of what it found: differences had been written.
TEST_F(OptionWordsTest, AReaderThatGoesAwayEndsTheRunWithWhatItFound) {
  // Every byte differs: a report of 80 MB, far more than the pipe holds.
  dir.make_file("dense1.bin", std::string(1000000, 'x'));
  dir.make_file("dense2.bin", std::string(1000000, 'y'));
  for (const char* option : {"--exit-code", "--"}) {
    RunningDuoscan running(request({option, "dense1.bin", "dense2.bin"}));
    ASSERT_TRUE(running.wait_for_output("OFFSET::", 10000)) << option;
    running.close_output();
    ASSERT_TRUE(running.wait_for_exit(20000)) << option;
    EXPECT_EQ(running.exit_status(), std::string(option) == "--" ? 0 : 1) << option;
    EXPECT_EQ(running.errors(), "") << option;
  }
}

// What a "while read" loop around duoscan would still read after it: the rest of a pipe.
TEST_F(OptionWordsTest, QuietLeavesStandardInputUnread) {
  std::string lines;
  for (int line = 0; line < 5000; ++line)
    lines += "line " + std::to_string(line) + "\n";
  std::string input = dir.make_file("lines.in", lines);
  // Standard input is a pipe, which cannot be given back once read; after duoscan, cat
  // shows what is left of it.
  const std::string script = "cat | { \"$0\" \"$@\"; status=$?; cat; exit $status; }";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--quiet", "one.bin", "two.bin"},
        {"--quiet", "one.bin", "one.bin"},
        {"--quiet", "one.bin", "none.bin"}}) {
    RunRequest asked = request(arguments, input);
    asked.launcher = {shell, "-c", script};
    RunResult result = run_as(asked);
    EXPECT_EQ(result.output, lines) << arguments[2];
  }
  // The classic run takes its keys from the same pipe.
  RunRequest classic = request({"one.bin", "two.bin"}, input);
  classic.launcher = {shell, "-c", script};
  RunResult keyed = run_as(classic);
  EXPECT_EQ(keyed.output.rfind(classic_report(), 0), 0u);
  EXPECT_FALSE(keyed.output.ends_with(lines));
}

}  // namespace
}  // namespace e2e
