#include "run/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "compare/memory_files_test_support.h"
#include "report/scripted_keyboard_test_support.h"
#include "report/string_sink_test_support.h"

namespace run {
namespace {

// One way out of a run, and the exit status it gives: classic, with --exit-code, with
// --quiet; and the error lines --quiet writes.
struct WayOut {
  const char* name;
  std::vector<std::string> words;
  std::map<std::string, std::string> files;
  std::deque<int> keys;  // for the runs that read keys
  bool end_after_keys = false;
  int read_error = 0;  // from read number failing_read on
  int failing_read = 0;
  int length_error = 0;
  std::map<std::string, std::int64_t> far_lengths;
  int classic = 0;
  int exit_code = 0;
  int quiet = 0;
  std::string quiet_errors;
};

void PrintTo(const WayOut& c, std::ostream* os) {
  *os << c.name;
}

// 300000 bytes, so that the scan reads more than one read-ahead; first the byte at 0.
std::string long_file(char first) {
  std::string text(300000, 'x');
  text[0] = first;
  return text;
}

const std::map<std::string, std::string> equal = {{"a", "same"}, {"b", "same"}};

const WayOut ways_out[] = {
    {"no names",
     {},
     equal,
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     2,
     2,
     "duoscan: two file names are needed\nTry 'duoscan --help'.\n"},
    {"one name",
     {"a"},
     equal,
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     2,
     2,
     "duoscan: two file names are needed\nTry 'duoscan --help'.\n"},
    {"file 1 cannot be opened",
     {"x", "b"},
     equal,
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     2,
     2,
     "duoscan: cannot open 'x': No such file or directory\n"},
    {"file 2 cannot be opened",
     {"a", "y"},
     equal,
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     2,
     2,
     "duoscan: cannot open 'y': No such file or directory\n"},
    {"the same name twice",
     {"a", "a"},
     equal,
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     2,
     2,
     "duoscan: a and a are the same name\n"},
    {"a switch value too large",
     {"a", "b", "/E:1E999"},
     equal,
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     2,
     2,
     "duoscan: Overflow in /E:1E999\n"},
    {"a failed length",
     {"a", "b"},
     equal,
     {},
     false,
     0,
     0,
     EIO,
     {},
     0,
     2,
     2,
     "duoscan: cannot measure 'a': Device I/O error\n"},
    {"a failed read",
     {"a", "b"},
     equal,
     {},
     false,
     EIO,
     1,
     0,
     {},
     0,
     2,
     2,
     "duoscan: read error in 'a' at offset 0: Device I/O error\n"},
    {"a failed read of file 2 further on",
     {"a", "b"},
     {{"a", long_file('x')}, {"b", long_file('x')}},
     {},
     false,
     EIO,
     4,
     0,
     {},
     0,
     2,
     2,
     "duoscan: read error in 'b' at offset 60000: Device I/O error\n"},
    // --quiet has its answer before the read that would fail.
    {"a difference, then a failed read",
     {"a", "b"},
     {{"a", long_file('a')}, {"b", long_file('b')}},
     {},
     false,
     EIO,
     3,
     0,
     {},
     0,
     2,
     1,
     ""},
    {"the whole range, equal", {"a", "b"}, equal, {}, false, 0, 0, 0, {}, 0, 0, 0, ""},
    {"the whole range, a difference",
     {"a", "b"},
     {{"a", "same"}, {"b", "sane"}},
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     1,
     1,
     ""},
    {"only the offset past the shorter file",
     {"a", "b"},
     {{"a", "ab"}, {"b", "abc"}},
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     1,
     1,
     ""},
    {"a shorter file whose longer twin goes on with 0",
     {"a", "b"},
     {{"a", "ab"}, {"b", std::string("ab\0", 3)}},
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     0,
     0,
     ""},
    {"a range that ends before the difference",
     {"a", "b", "/E:1"},
     {{"a", "same"}, {"b", "sane"}},
     {},
     false,
     0,
     0,
     0,
     {},
     0,
     0,
     0,
     ""},
    {"the default end before the difference",
     {"a", "b"},
     {{"a", "x"}, {"b", "y"}},
     {},
     false,
     0,
     0,
     0,
     {{"a", 100000010}, {"b", 100000010}},
     0,
     0,
     0,
     ""},
    // Keys are read by the classic run only.
    {"ESC before any difference",
     {"a", "b"},
     {{"a", long_file('x')}, {"b", long_file('x')}},
     report::esc_at_poll(2),
     false,
     0,
     0,
     0,
     {},
     0,
     2,
     0,
     ""},
    {"ESC after a difference",
     {"a", "b"},
     {{"a", long_file('a')}, {"b", long_file('b')}},
     report::esc_at_poll(3),
     false,
     0,
     0,
     0,
     {},
     0,
     1,
     1,
     ""},
    {"the end of the key input before any difference",
     {"a", "b"},
     {{"a", long_file('x')}, {"b", long_file('x')}},
     {},
     true,
     0,
     0,
     0,
     {},
     0,
     2,
     0,
     ""},
    {"the end of the key input after a difference",
     {"a", "b"},
     {{"a", long_file('a')}, {"b", long_file('b')}},
     {0, 0},
     true,
     0,
     0,
     0,
     {},
     0,
     1,
     1,
     ""},
};

class WayOutTest : public testing::TestWithParam<WayOut> {
 protected:
  struct Ran {
    int status = -1;
    std::string output;
    std::string errors;
    std::int64_t closed = 0;
    std::int64_t opened = 0;
  };

  Ran run_with(const Options& options) {
    const WayOut& c = GetParam();
    compare::MemoryFileLayer layer;
    layer.files = c.files;
    layer.far_lengths = c.far_lengths;
    layer.read_error = c.read_error;
    layer.failing_read = c.failing_read;
    layer.length_error = c.length_error;
    report::ScriptedKeyboard scripted(c.keys, c.end_after_keys);
    report::NoKeys no_keys;
    report::Keyboard& keyboard =
        options.for_scripts() ? static_cast<report::Keyboard&>(no_keys) : scripted;
    report::StringSink output;
    report::StringSink errors;
    Ran ran;
    {
      report::Console console(output);
      RunIo io{console, keyboard, layer, false, &errors};
      ran.status = exit_status(options, run_sequence(Arguments{options, c.words, ""}, io));
    }
    ran.output = output.bytes;
    ran.errors = errors.bytes;
    ran.opened = layer.open_count;
    ran.closed = static_cast<std::int64_t>(layer.closed.size());
    return ran;
  }
};

TEST_P(WayOutTest, ClassicRunEndsWithStatusZeroAndWritesNoErrorLine) {
  Ran ran = run_with(Options{});
  EXPECT_EQ(ran.status, GetParam().classic);
  EXPECT_EQ(ran.errors, "");
  EXPECT_NE(ran.output.find("DUOSCAN v1.00"), std::string::npos);
  EXPECT_EQ(ran.closed, ran.opened);
}

TEST_P(WayOutTest, ExitCodeTellsWhatHappenedAndLeavesTheReportAsItWas) {
  Options options;
  options.exit_code = true;
  Ran told = run_with(options);
  EXPECT_EQ(told.status, GetParam().exit_code);
  EXPECT_EQ(told.output, run_with(Options{}).output);
  EXPECT_EQ(told.errors, "");
}

TEST_P(WayOutTest, QuietWritesOnlyItsErrorLinesAndTellsTheStatus) {
  Options options;
  options.quiet = true;
  Ran quiet = run_with(options);
  EXPECT_EQ(quiet.status, GetParam().quiet);
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.errors, GetParam().quiet_errors);
  EXPECT_EQ(quiet.closed, quiet.opened);
}

INSTANTIATE_TEST_SUITE_P(Runs, WayOutTest, testing::ValuesIn(ways_out));

// What standard error is told after a run, when the report cannot tell it.
struct NoteCase {
  const char* name;
  std::vector<std::string> words;
  std::map<std::string, std::int64_t> far_lengths;  // "a" and "b" hold "x" and "y" at their ends
  std::deque<int> keys;
  bool end_after_keys = false;
  bool quiet = false;
  std::vector<std::string> notes;
};

void PrintTo(const NoteCase& c, std::ostream* os) {
  *os << c.name;
}

std::string past_default_end(const char* length) {
  return std::string("stopped at the default end offset 100000000 of ") + length +
         " bytes; give /E:" + length + " to compare the rest";
}

std::string input_ended_at(const char* offset) {
  return std::string("the key input ended at offset ") + offset + ": the report is incomplete";
}

// "a" and "b" hold "x" and "y" (at the end of their far lengths): one difference at the
// last offset of the shorter file, or at the one past it.
const NoteCase note_cases[] = {
    {"the whole range", {"a", "b"}, {}, {}, false, false, {}},
    {"the key input ends at the first poll",
     {"a", "b"},
     {},
     {},
     true,
     false,
     {input_ended_at("0")}},
    // Offset 1, one past the end, is compared (both read 0) and the range is done.
    {"the key input ends after the last difference", {"a", "b"}, {}, {0, 0}, true, false, {}},
    {"the key input ends at a page pause",
     {"a", "b", "/P:15"},
     {},
     {0},
     true,
     false,
     {input_ended_at("1")}},
    // Every offset compared, but "No differences encountered ..." is missing.
    {"the key input ends at the poll after the range",
     {"a", "b", "/S:1"},
     {},
     {},
     true,
     false,
     {input_ended_at("2")}},
    {"ESC", {"a", "b"}, {}, report::esc_at_poll(1), false, false, {}},
    {"an open error", {"a", "c"}, {}, {}, true, false, {}},
    {"the default end before the shorter file's end",
     {"a", "b"},
     {{"a", 100000001}, {"b", 100000002}},
     {},
     false,
     false,
     {past_default_end("100000001")}},
    {"the same for --quiet, no difference before the end",
     {"a", "b"},
     {{"a", 100000002}, {"b", 100000002}},
     {},
     false,
     true,
     {past_default_end("100000002")}},
    // The offset one past the end is the default end itself: every offset is compared.
    {"a shorter file as long as the default end",
     {"a", "b"},
     {{"a", 100000000}, {"b", 100000002}},
     {},
     false,
     false,
     {}},
    {"an /E as large as the default",
     {"a", "b", "/E:100000000"},
     {{"a", 100000002}, {"b", 100000002}},
     {},
     false,
     false,
     {}},
    // Windows at 0 and 10000 compared, the poll after the second one ends the input.
    {"the key input ends before the default end",
     {"a", "b"},
     {{"a", 100000002}, {"b", 100000002}},
     {0},
     true,
     false,
     {input_ended_at("20000")}},
};

class RunNotesTest : public testing::TestWithParam<NoteCase> {};

TEST_P(RunNotesTest, TellsWhatTheReportCannot) {
  const NoteCase& c = GetParam();
  compare::MemoryFileLayer layer;
  layer.files = {{"a", "x"}, {"b", "y"}};
  layer.far_lengths = c.far_lengths;
  report::ScriptedKeyboard scripted(c.keys, c.end_after_keys);
  report::NoKeys no_keys;
  Options options;
  options.quiet = c.quiet;
  report::Keyboard& keyboard = c.quiet ? static_cast<report::Keyboard&>(no_keys) : scripted;
  report::StringSink output;
  report::StringSink errors;
  report::Console console(output);
  RunIo io{console, keyboard, layer, false, &errors};
  RunOutcome outcome = run_sequence(Arguments{options, c.words, ""}, io);
  EXPECT_EQ(run_notes(outcome), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunNotesTest, testing::ValuesIn(note_cases));

}  // namespace
}  // namespace run
