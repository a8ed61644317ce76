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
#include "device/scripted_keyboard_test_support.h"
#include "device/string_sink_test_support.h"

namespace run {
namespace {

// One way out of a run, and the exit status it gives with --exit-code and with --quiet;
// and the error lines --quiet writes.
struct WayOut {
  const char* name;
  std::vector<std::string> words;
  std::map<std::string, std::string> files;
  int exit_code = 0;  // the status with --exit-code; the classic run's is always 0
  int quiet = 0;
  std::string quiet_errors;
  std::deque<int> keys = {};  // for the runs that read keys
  bool end_after_keys = false;
  int read_error = 0;  // from read number failing_read on
  int failing_read = 0;
  int length_error = 0;
  std::map<std::string, std::int64_t> far_lengths = {};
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

const std::string two_names_needed = "duoscan: two file names are needed\nTry 'duoscan --help'.\n";
const std::map<std::string, std::string> long_equal = {{"a", long_file('x')},
                                                       {"b", long_file('x')}};
const std::map<std::string, std::string> long_different = {{"a", long_file('a')},
                                                           {"b", long_file('b')}};

const WayOut ways_out[] = {
    {.name = "no names",
     .words = {},
     .files = equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = two_names_needed},
    {.name = "one name",
     .words = {"a"},
     .files = equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = two_names_needed},
    {.name = "file 1 cannot be opened",
     .words = {"x", "b"},
     .files = equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = "duoscan: cannot open 'x': No such file or directory\n"},
    {.name = "file 2 cannot be opened",
     .words = {"a", "y"},
     .files = equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = "duoscan: cannot open 'y': No such file or directory\n"},
    // The classic report refuses the same name; --quiet compares the file with itself.
    {.name = "the same name twice",
     .words = {"a", "a"},
     .files = equal,
     .exit_code = 2,
     .quiet = 0,
     .quiet_errors = ""},
    {.name = "a switch value too large",
     .words = {"a", "b", "/E:1E999"},
     .files = equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = "duoscan: Overflow in /E:1E999\n"},
    {.name = "a failed length",
     .words = {"a", "b"},
     .files = equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = "duoscan: cannot measure 'a': Device I/O error\n",
     .length_error = EIO},
    {.name = "a failed read",
     .words = {"a", "b"},
     .files = equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = "duoscan: read error in 'a' at offset 0: Device I/O error\n",
     .read_error = EIO,
     .failing_read = 1},
    {.name = "a failed read of file 2 further on",
     .words = {"a", "b"},
     .files = long_equal,
     .exit_code = 2,
     .quiet = 2,
     .quiet_errors = "duoscan: read error in 'b' at offset 60000: Device I/O error\n",
     .read_error = EIO,
     .failing_read = 4},
    // --quiet has its answer before the read that would fail.
    {.name = "a difference, then a failed read",
     .words = {"a", "b"},
     .files = long_different,
     .exit_code = 2,
     .quiet = 1,
     .quiet_errors = "",
     .read_error = EIO,
     .failing_read = 3},
    {.name = "the end of the range at the end of a pass, no difference",
     .words = {"a", "b"},
     .files = equal,
     .exit_code = 0,
     .quiet = 0,
     .quiet_errors = ""},
    {.name = "the end of the range after a difference",
     .words = {"a", "b"},
     .files = {{"a", "same"}, {"b", "sane"}},
     .exit_code = 1,
     .quiet = 1,
     .quiet_errors = ""},
    {.name = "only the offset past the shorter file",
     .words = {"a", "b"},
     .files = {{"a", "ab"}, {"b", "abc"}},
     .exit_code = 1,
     .quiet = 1,
     .quiet_errors = ""},
    // Lengths that differ are a difference, whatever byte the longer file goes on with.
    {.name = "a shorter file whose longer twin goes on with 0",
     .words = {"a", "b"},
     .files = {{"a", "ab"}, {"b", std::string("ab\0", 3)}},
     .exit_code = 1,
     .quiet = 1,
     .quiet_errors = ""},
    {.name = "two lengths, the range ending before the shorter file does",
     .words = {"a", "b", "/E:1"},
     .files = {{"a", "ab"}, {"b", std::string("ab\0", 3)}},
     .exit_code = 0,
     .quiet = 0,
     .quiet_errors = ""},
    {.name = "the end of the range inside a byte scan, before the difference",
     .words = {"a", "b", "/E:1"},
     .files = {{"a", "same"}, {"b", "sane"}},
     .exit_code = 0,
     .quiet = 0,
     .quiet_errors = ""},
    // The classic report stops at its default end, before the answer is known; --quiet
    // compares to the end and finds the difference.
    {.name = "the default end before the difference",
     .words = {"a", "b"},
     .files = {{"a", "x"}, {"b", "y"}},
     .exit_code = 2,
     .quiet = 1,
     .quiet_errors = "",
     .far_lengths = {{"a", 100000010}, {"b", 100000010}}},
    // Keys are read by the classic run only.
    {.name = "ESC before any difference",
     .words = {"a", "b"},
     .files = long_equal,
     .exit_code = 2,
     .quiet = 0,
     .quiet_errors = "",
     .keys = device::esc_at_poll(2)},
    {.name = "ESC after a difference",
     .words = {"a", "b"},
     .files = long_different,
     .exit_code = 1,
     .quiet = 1,
     .quiet_errors = "",
     .keys = device::esc_at_poll(3)},
    {.name = "the end of the key input before any difference",
     .words = {"a", "b"},
     .files = long_equal,
     .exit_code = 2,
     .quiet = 0,
     .quiet_errors = "",
     .keys = {},
     .end_after_keys = true},
    {.name = "the end of the key input after a difference",
     .words = {"a", "b"},
     .files = long_different,
     .exit_code = 1,
     .quiet = 1,
     .quiet_errors = "",
     .keys = {0, 0},
     .end_after_keys = true},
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
    device::ScriptedKeyboard scripted(c.keys, c.end_after_keys);
    device::NoKeys no_keys;
    device::Keyboard& keyboard = options.for_scripts() ? static_cast<device::Keyboard&>(no_keys)
                                                       : static_cast<device::Keyboard&>(scripted);
    device::StringSink output;
    device::StringSink errors;
    Ran ran;
    {
      device::Console console(output);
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
  EXPECT_EQ(ran.status, 0);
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
  bool reader_goes = false;  // at the first poll's flush, as a pipe into head would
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
    {"ESC", {"a", "b"}, {}, device::esc_at_poll(1), false, false, {}},
    {"an open error", {"a", "c"}, {}, {}, true, false, {}},
    {"the default end before the shorter file's end",
     {"a", "b"},
     {{"a", 100000001}, {"b", 100000002}},
     {},
     false,
     false,
     {past_default_end("100000001")}},
    // --quiet has no default end: it compares to the end, and no note is due.
    {"the same for --quiet, no difference before the end",
     {"a", "b"},
     {{"a", 100000002}, {"b", 100000002}},
     {},
     false,
     true,
     {}},
    // The default end is the last offset of both: every byte is compared, and past it
    // both files read as nothing.
    {"equal files whose last offset is the default end",
     {"a", "b"},
     {{"a", 100000001}, {"b", 100000001}},
     {},
     false,
     false,
     {}},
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
    {"a start past the default end",
     {"a", "b", "/S:100000001"},
     {{"a", 100000003}, {"b", 100000003}},
     {},
     false,
     false,
     {"stopped at offset 100000001 (the start, past the default end 100000000) of 100000003 "
      "bytes; give /E:100000003 to compare the rest"}},
    {"a start past the default end at the last offset of both",
     {"a", "b", "/S:100000001"},
     {{"a", 100000002}, {"b", 100000002}},
     {},
     false,
     false,
     {}},
    {"a start at the end of the shorter file",
     {"a", "b", "/S:100000002"},
     {{"a", 100000002}, {"b", 100000002}},
     {},
     false,
     false,
     {}},
    {"the reader gone in the scan",
     {"a", "b"},
     {{"a", 100000002}, {"b", 100000002}},
     {},
     false,
     false,
     {},
     true},
    // Windows at 0 and 10000 compared, the poll after the second one ends the input.
    {"the key input ends before the default end",
     {"a", "b"},
     {{"a", 100000002}, {"b", 100000002}},
     {0},
     true,
     false,
     {input_ended_at("20000")}},
};

// Standard output whose reader has gone: the first write tells, the rest are dropped.
class GoneSink final : public device::OutputSink {
 public:
  void write(const char*, std::size_t) override {
    if (told_) return;
    told_ = true;
    throw device::ReaderGone();
  }

 private:
  bool told_ = false;
};

class RunNotesTest : public testing::TestWithParam<NoteCase> {};

TEST_P(RunNotesTest, TellsWhatTheReportCannot) {
  const NoteCase& c = GetParam();
  compare::MemoryFileLayer layer;
  layer.files = {{"a", "x"}, {"b", "y"}};
  layer.far_lengths = c.far_lengths;
  device::ScriptedKeyboard scripted(c.keys, c.end_after_keys);
  device::NoKeys no_keys;
  Options options;
  options.quiet = c.quiet;
  device::Keyboard& keyboard =
      c.quiet ? static_cast<device::Keyboard&>(no_keys) : static_cast<device::Keyboard&>(scripted);
  GoneSink gone;
  device::StringSink output;
  device::StringSink errors;
  device::Console console(c.reader_goes ? static_cast<device::OutputSink&>(gone) : output);
  if (c.reader_goes) scripted.on_poll = [&console] { console.flush(); };
  RunIo io{console, keyboard, layer, false, &errors};
  RunOutcome outcome = run_sequence(Arguments{options, c.words, ""}, io);
  EXPECT_EQ(run_notes(outcome), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunNotesTest, testing::ValuesIn(note_cases));

}  // namespace
}  // namespace run
