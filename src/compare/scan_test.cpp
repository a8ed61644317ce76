#include "compare/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "compare/memory_files_test_support.h"
#include "compare/reporting_layer_test_support.h"
#include "report/string_sink_test_support.h"

namespace compare {
namespace {

// Hands out scripted keys, then no key; or the end of the input once the script is done.
// Each poll notes the offset of file 1's window: a pass polls once after it, so the
// windows at the polls show the passes. on_wait runs at each wait for a key, and after
// poll number wait_after_poll as if that poll had waited for its input.
class ScriptedKeyboard final : public report::Keyboard {
 public:
  std::deque<int> keys;
  bool end_after_script = false;
  std::int64_t polls = 0;
  const ComparedFiles* files = nullptr;
  std::vector<std::int64_t> windows_at_polls;
  std::function<void()> on_wait;
  std::int64_t wait_after_poll = 0;  // 0: no poll waits

  int poll_key() override {
    ++polls;
    if (files) windows_at_polls.push_back(files->window_offset(1));
    int key = keys.empty() ? (end_after_script ? report::input_ended : 0) : keys.front();
    if (!keys.empty()) keys.pop_front();
    if (polls == wait_after_poll) waited();
    return key;
  }
  // A run of polls ends after one that waits, as a keyboard's own would.
  report::Polls poll_many(std::int64_t count) override {
    if (wait_after_poll <= polls || wait_after_poll > polls + count)
      return Keyboard::poll_many(count);
    return Keyboard::poll_many(wait_after_poll - polls);
  }
  int wait_key() override {
    if (on_wait) on_wait();
    return Keyboard::wait_key();
  }

 private:
  void waited() {
    count_wait();
    if (on_wait) on_wait();
  }
};

// What a scan wrote and how it ended.
struct Outcome {
  report::Flow flow = report::Flow::go_on;
  std::string output;
  std::int64_t polls = 0;
  std::string failure;  // the message and place of a FileError

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "flow " << static_cast<int>(outcome.flow) << ", " << outcome.polls
             << " polls, failure '" << outcome.failure << "', output:\n"
             << outcome.output;
}

// Scans "a" and "b" over [start, end] with this keyboard.
Outcome scan_outcome(FileLayer& layer, std::size_t read_ahead_size, std::int64_t start,
                     std::int64_t end, ScriptedKeyboard& keyboard) {
  Outcome outcome;
  report::StringSink sink;
  report::Console console(sink);
  std::int64_t diff_count = 0;
  ComparedFiles files(layer, read_ahead_size);
  EXPECT_EQ(files.open_files("a", "b"), OpenFailure::none);
  Range range = fix_range(start, end, files.file_length(1), files.file_length(2));
  report::Pager pager(console, keyboard, 0, 14);
  try {
    outcome.flow = scan({files, console, keyboard, pager, diff_count}, range);
  } catch (const FileError& error) {
    outcome.failure = error.message() + " in " + error.place();
  }
  console.flush();
  outcome.output = sink.bytes;
  outcome.polls = keyboard.polls;
  return outcome;
}

// The same with keys as ScriptedKeyboard takes them.
Outcome scan_outcome(FileLayer& layer, std::size_t read_ahead_size, std::int64_t start,
                     std::int64_t end, const std::deque<int>& keys, bool end_after_keys) {
  ScriptedKeyboard keyboard;
  keyboard.keys = keys;
  keyboard.end_after_script = end_after_keys;
  return scan_outcome(layer, read_ahead_size, start, end, keyboard);
}

// n polls that find nothing, then ESC.
std::deque<int> esc_at_poll(std::int64_t n) {
  std::deque<int> keys(static_cast<std::size_t>(n - 1), 0);
  keys.push_back(report::esc_key);
  return keys;
}

TEST(LadderTest, StepIsTheLargestEqualLeadingPart) {
  const std::pair<std::size_t, std::int64_t> cases[] = {
      {10000, 10000}, {9999, 5000}, {5000, 5000}, {4999, 2500}, {2500, 2500}, {1000, 1000},
      {999, 500},     {500, 500},   {499, 100},   {100, 100},   {99, 0},      {0, 0},
  };
  for (const auto& [prefix, step] : cases)
    EXPECT_EQ(ladder_step(prefix), step) << prefix;
}

class ScanTest : public testing::Test {
 protected:
  // Opens "a" and "b" and scans them over [start, end] clamped to the shorter one.
  report::Flow run_scan(std::int64_t start = 0, std::int64_t end = 100000000,
                        std::int64_t page_length = 0) {
    ComparedFiles files(layer);
    keyboard.files = &files;
    EXPECT_EQ(files.open_files("a", "b"), OpenFailure::none);
    Range range = fix_range(start, end, files.file_length(1), files.file_length(2));
    // The run's 14 banner and header lines come first and fill the first page too.
    for (int line = 0; line < 14; ++line)
      console.put_line("header");
    console.flush();
    sink.bytes.clear();
    report::Pager pager(console, keyboard, page_length, 0);
    report::Flow flow = scan({files, console, keyboard, pager, diff_count}, range);
    keyboard.files = nullptr;
    console.flush();
    return flow;
  }
  // The offsets of the windows, pass by pass (the polls of a byte scan share theirs).
  std::vector<std::int64_t> passes() const {
    std::vector<std::int64_t> offsets;
    for (std::int64_t offset : keyboard.windows_at_polls)
      if (offsets.empty() || offsets.back() != offset) offsets.push_back(offset);
    return offsets;
  }
  // The offsets of the difference lines printed.
  std::vector<std::int64_t> reported() const {
    std::vector<std::int64_t> offsets;
    for (std::size_t at = sink.bytes.find("OFFSET::"); at != std::string::npos;
         at = sink.bytes.find("OFFSET::", at + 1))
      offsets.push_back(std::stoll(sink.bytes.substr(at + 8, 8)));
    return offsets;
  }

  MemoryFileLayer layer;
  report::StringSink sink;
  report::Console console{sink};
  ScriptedKeyboard keyboard;
  std::int64_t diff_count = 0;
};

TEST_F(ScanTest, LoneDifferenceDeepInAWindowIsApproachedDownTheLadder) {
  layer.files["a"] = std::string(30000, 'x');
  layer.files["b"] = layer.files["a"];
  layer.files["b"][9998] = 'y';
  EXPECT_EQ(run_scan(), report::Flow::range_done);
  std::vector<std::int64_t> expected = {0, 5000, 7500, 8500, 9500, 9600, 9700, 9800, 9900};
  std::vector<std::int64_t> offsets = passes();
  ASSERT_GE(offsets.size(), expected.size());
  offsets.resize(expected.size());
  EXPECT_EQ(offsets, expected);
  EXPECT_EQ(reported(), std::vector<std::int64_t>{9998});
  EXPECT_EQ(diff_count, 1);
}

TEST_F(ScanTest, EveryOffsetIsExaminedOnceAndInOrder) {
  // Differences at the front, across a window edge, in a dense run and at the very end.
  std::string a(25000, 'x');
  std::string b = a;
  std::vector<std::int64_t> expected;
  for (std::int64_t at : {0, 99, 100, 101, 4999, 5000, 9999, 10000, 10001, 17777, 24999}) {
    b[at] = 'y';
    expected.push_back(at);
  }
  for (std::int64_t at = 12000; at < 12250; ++at) {
    b[at] = 'z';
    expected.push_back(at);
  }
  std::sort(expected.begin(), expected.end());
  layer.files = {{"a", a}, {"b", b}};
  EXPECT_EQ(run_scan(), report::Flow::range_done);
  EXPECT_EQ(reported(), expected);
  EXPECT_EQ(diff_count, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(sink.bytes.find("No differences"), std::string::npos);
}

TEST_F(ScanTest, RangeEndingAtTheLargestOffsetEndsWithoutOverflow) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  layer.files = {{"a", "xxxxx"}, {"b", "xxyxx"}};
  layer.far_lengths = {{"a", largest}, {"b", largest}};
  EXPECT_EQ(run_scan(largest - 25000, largest), report::Flow::range_done);
  // The difference, then the offset one past both ends, where both read 0.
  EXPECT_NE(sink.bytes.find("OFFSET::%9223372036854775804"), std::string::npos) << sink.bytes;
  EXPECT_EQ(diff_count, 1);
  for (std::int64_t offset : passes()) {
    EXPECT_GE(offset, largest - 25000);
    EXPECT_LE(offset, largest);
  }
}

TEST_F(ScanTest, PollsOncePerPassAndOncePerByteScannedPosition) {
  struct Case {
    const char* name;
    std::int64_t difference_at;  // -1: none
    std::int64_t polls;
    std::int64_t difference_lines;
  };
  // 25000-byte files: passes at 0, 10000 and 20000 when equal. A difference in a window's
  // first 100 bytes makes that pass a byte scan of 100 positions, a poll each, and moves
  // the window by 100.
  const Case cases[] = {
      {"equal files", -1, 3, 0},
      {"difference at 50: passes at 0 (scanned), 100, 10100, 20100", 50, 4 + 100, 1},
      {"difference at 150: passes at 0, 100 (scanned), 200, 10200, 20200", 150, 5 + 100, 1},
  };
  for (const Case& c : cases) {
    std::string b(25000, 'x');
    if (c.difference_at >= 0) b[c.difference_at] = 'y';
    layer.files = {{"a", std::string(25000, 'x')}, {"b", b}};
    keyboard.polls = 0;
    diff_count = 0;
    EXPECT_EQ(run_scan(), report::Flow::range_done) << c.name;
    EXPECT_EQ(keyboard.polls, c.polls) << c.name;
    EXPECT_EQ(diff_count, c.difference_lines) << c.name;
  }
}

TEST_F(ScanTest, EndInsideAByteScanStopsBeforeTheNextPosition) {
  // One byte each, differing: the range is offsets 0 and 1 (both read 0 there); the third
  // position's poll comes before its end test, and nothing else is polled.
  layer.files = {{"a", "p"}, {"b", "q"}};
  EXPECT_EQ(run_scan(), report::Flow::range_done);
  EXPECT_EQ(keyboard.polls, 3);
  EXPECT_EQ(reported(), std::vector<std::int64_t>{0});
}

TEST_F(ScanTest, EscAbortsAtThePollThatReadsIt) {
  std::string a(300, 'x');
  layer.files = {{"a", a}, {"b", std::string(300, 'y')}};
  keyboard.keys = {0, 'k', 3, 0, report::esc_key};
  EXPECT_EQ(run_scan(), report::Flow::aborted);
  // Four positions pass, the fifth poll aborts before offset 4 is looked at.
  EXPECT_EQ(reported(), (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_NE(sink.bytes.find("\r\n\r\nPROGRAM ABORTED (<ESC> key was pressed)\r\n"),
            std::string::npos);
}

TEST_F(ScanTest, EndOfInputEndsTheRunWithNothingMoreWritten) {
  layer.files = {{"a", std::string(50000, 'x')}, {"b", std::string(50000, 'x')}};
  keyboard.end_after_script = true;
  keyboard.keys = {0, 0};
  EXPECT_EQ(run_scan(), report::Flow::input_ended);
  EXPECT_EQ(keyboard.polls, 3);
  EXPECT_EQ(sink.bytes, "");
}

TEST_F(ScanTest, DifferencesPastTheEndAreNeverReported) {
  std::string a(5000, 'x');
  std::string b = a;
  b[60] = 'y';
  b[4000] = 'y';
  layer.files = {{"a", a}, {"b", b}};
  EXPECT_EQ(run_scan(0, 59), report::Flow::range_done);
  EXPECT_EQ(sink.bytes, "No differences encountered ...\r\n");
}

TEST_F(ScanTest, PagePausesAfterEachFullPage) {
  layer.files = {{"a", std::string(40, 'x')}, {"b", std::string(40, 'y')}};
  // Page length 16 after a 14-line header: first pause after 2 lines, then every 16.
  // One poll per position; each pause takes the 'k' that follows its line's poll.
  for (int position = 0; position < 41; ++position) {
    keyboard.keys.push_back(0);
    if (position == 1 || position == 17 || position == 33) keyboard.keys.push_back('k');
  }
  EXPECT_EQ(run_scan(0, 100000000, 16), report::Flow::range_done);
  const std::string prompt = "Press <ANY KEY> to continue or <ESC> to abort...\r\n";
  std::size_t prompts = 0;
  for (std::size_t at = sink.bytes.find(prompt); at != std::string::npos;
       at = sink.bytes.find(prompt, at + 1))
    ++prompts;
  EXPECT_EQ(prompts, 3u);
  EXPECT_EQ(reported().size(), 40u);
  EXPECT_EQ(sink.bytes.find(prompt), 2 * 79u);
}

TEST_F(ScanTest, AfterAPausePassesSeeTheFilesAsTheyAreThen) {
  // A byte of file 2 changes during the pause, well inside what was read ahead of it.
  layer.files = {{"a", std::string(300000, 'x')}, {"b", std::string(300000, 'x')}};
  layer.files["b"][10] = 'y';
  keyboard.on_wait = [this] {
    layer.files["b"][100000] = 'y';
    keyboard.keys.push_back('k');
  };
  EXPECT_EQ(run_scan(0, 100000000, 15), report::Flow::range_done);
  EXPECT_EQ(reported(), (std::vector<std::int64_t>{10, 100000}));
}

}  // namespace
}  // namespace compare

namespace compare {
namespace {

// ---------------------------------------------------------------------------------------
// The read-ahead: whatever its size, the output is what exact window reads give.

// Bytes that differ from offset to offset, so that equal windows are equal by content.
std::string pattern(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i)
    text[i] = static_cast<char>('a' + i * 7 % 23);
  return text;
}

struct ReadAheadCase {
  const char* name;
  std::size_t length1;
  std::size_t length2;
  std::vector<std::int64_t> differences;  // offsets of file 2 that differ, within both
  std::int64_t start;
  std::int64_t end;
};

TEST(ReadAheadTest, OutputEqualsExactReadsAcrossBufferAndWindowEdges) {
  const ReadAheadCase cases[] = {
      {"equal, longer than every buffer", 70000, 70000, {}, 0, 100000000},
      {"differences at window and buffer edges",
       70000,
       70000,
       {0, 99, 9999, 10000, 10001, 16383, 16384, 19999, 20000, 24999, 25000, 32767, 32768, 50000,
        65535, 69999},
       0,
       100000000},
      {"file 2 longer", 30000, 45000, {16383, 29999}, 0, 100000000},
      {"file 1 longer", 45000, 30000, {16384, 25000}, 0, 100000000},
      {"start and end near a buffer edge",
       70000,
       70000,
       {16380, 16384, 16390, 41000},
       16300,
       16389},
      {"start just past a buffer edge", 70000, 70000, {16384, 16385, 26384}, 16384, 100000000},
      {"end at a window edge", 70000, 70000, {9998, 9999, 10000}, 0, 9999},
      {"a dense run over a buffer edge", 40000, 40000, {}, 16000, 17000},
  };
  // Buffers that end at a window edge or a byte before or after one, and larger ones.
  const std::size_t sizes[] = {10000, 10001, 10099, 10100,
                               16384, 20100, 25000, ReadAhead::default_size};
  for (const ReadAheadCase& c : cases) {
    MemoryFileLayer layer;
    std::string b = pattern(c.length2);
    for (std::int64_t at : c.differences)
      b[at] ^= 0x20;
    if (std::string(c.name) == "a dense run over a buffer edge") {
      for (std::size_t at = 16000; at < 17000; ++at)
        b[at] ^= 0x40;
    }
    layer.files = {{"a", pattern(c.length1)}, {"b", b}};
    // No keys; ESC at a chosen poll; the end of the input after a chosen number of polls.
    const std::pair<std::deque<int>, bool> key_runs[] = {
        {{}, false},
        {esc_at_poll(1), false},
        {esc_at_poll(7), false},
        {esc_at_poll(60), false},
        {esc_at_poll(205), false},
        {std::deque<int>(3, 0), true},
        {std::deque<int>(150, 0), true},
    };
    for (const auto& [keys, ends] : key_runs) {
      Outcome exact = scan_outcome(layer, 0, c.start, c.end, keys, ends);
      for (std::size_t size : sizes) {
        EXPECT_EQ(scan_outcome(layer, size, c.start, c.end, keys, ends), exact)
            << c.name << ", read-ahead " << size << ", " << keys.size() << " keys";
      }
    }
  }
}

TEST(ReadAheadTest, FewerReadsThanPasses) {
  MemoryFileLayer layer;
  layer.files = {{"a", pattern(100000)}, {"b", pattern(100000)}};
  scan_outcome(layer, 0, 0, 100000000, {}, false);
  std::size_t exact_reads = layer.reads.size();
  layer.reads.clear();
  scan_outcome(layer, 50000, 0, 100000000, {}, false);
  // 11 passes; a 50000-byte read-ahead serves 5 windows.
  EXPECT_EQ(exact_reads, 22u);
  EXPECT_EQ(layer.reads.size(), 6u);
}

TEST(ReadAheadTest, ReadFailureIsReportedAtTheSameWindowAndPlace) {
  // An unreadable spot in either file, ahead of or inside the windows that reach it.
  const std::pair<const char*, std::int64_t> spots[] = {
      {"a", 0}, {"a", 9999}, {"a", 10000}, {"a", 45678}, {"b", 16384}, {"b", 69999},
  };
  for (const auto& [name, spot] : spots) {
    MemoryFileLayer memory;
    std::string b = pattern(70000);
    b[30000] ^= 1;  // a byte scan before some of the spots
    memory.files = {{"a", pattern(70000)}, {"b", b}};
    ReportingLayer layer(memory);
    layer.bad_spots[name] = spot;
    Outcome exact = scan_outcome(layer, 0, 0, 100000000, {}, false);
    ASSERT_FALSE(exact.failure.empty()) << name << " " << spot;
    for (std::size_t size : {std::size_t{16384}, ReadAhead::default_size}) {
      EXPECT_EQ(scan_outcome(layer, size, 0, 100000000, {}, false), exact)
          << name << " at " << spot << ", read-ahead " << size;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Holes: where both files read as zeros, passes are counted, not read.

// Two files with data at both ends and a hole between, in file 1 or in both.
class HoleTest : public testing::Test {
 protected:
  static constexpr std::int64_t hole_from = 12000;
  static constexpr std::int64_t hole_to = 1012000;
  static constexpr std::int64_t length = 1030000;

  void SetUp() override {
    std::string a = pattern(length);
    std::fill(a.begin() + hole_from, a.begin() + hole_to, '\0');
    std::string b = a;
    for (std::int64_t at : {10, 11999, 1012000, 1012100, 1029999})
      b[at] ^= 0x20;
    memory.files = {{"a", a}, {"b", b}};
  }
  Outcome reading(std::int64_t start, std::int64_t end, const std::deque<int>& keys, bool ends) {
    return scan_outcome(memory, 0, start, end, keys, ends);
  }
  Outcome skipping(std::int64_t start, std::int64_t end, const std::deque<int>& keys, bool ends) {
    return scan_outcome(holes, ReadAhead::default_size, start, end, keys, ends);
  }
  void hole_in_both() {
    holes.holes["a"] = {{hole_from, hole_to}};
    holes.holes["b"] = {{hole_from, hole_to}};
  }

  MemoryFileLayer memory;
  ReportingLayer holes{memory};
};

TEST_F(HoleTest, SameLinesAndPollsAsReadingWithoutReadingTheHole) {
  hole_in_both();
  Outcome expected = reading(0, 100000000, {}, false);
  EXPECT_EQ(skipping(0, 100000000, {}, false), expected);
  // The hole's passes were counted: no read began inside it but for the window that
  // reaches its end.
  EXPECT_LE(holes.reads_between("a", hole_from, hole_to - 10000), 1u);
  EXPECT_LE(holes.reads_between("b", hole_from, hole_to - 10000), 1u);
}

TEST_F(HoleTest, KeysEndTheRunAtTheSamePollInsideASkippedStretch) {
  hole_in_both();
  // Polls 1 to 101: the byte scan at 0 and its pass; 102 to 107: the ladder down to 11900;
  // 108 to 208: its byte scan and pass. Polls 209 to 308 are the hole's 100 passes, counted.
  Outcome whole = reading(0, 100000000, {}, false);
  for (std::int64_t k : {1, 100, 207, 208, 209, 210, 211, 250, 307, 308, 309, 310, 400}) {
    EXPECT_EQ(skipping(0, 100000000, esc_at_poll(k), false),
              reading(0, 100000000, esc_at_poll(k), false))
        << "ESC at poll " << k;
    std::deque<int> nothing(static_cast<std::size_t>(k), 0);
    EXPECT_EQ(skipping(0, 100000000, nothing, true), reading(0, 100000000, nothing, true))
        << "input ends after poll " << k;
  }
  EXPECT_GT(whole.polls, 400);
}

TEST_F(HoleTest, RangeThatStartsOrEndsInsideAHole) {
  hole_in_both();
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {0, 500000},         {0, hole_to - 1}, {0, hole_to},
      {500000, 100000000}, {500000, 600000}, {hole_from, hole_from + 9999},
  };
  for (const auto& [start, end] : ranges) {
    EXPECT_EQ(skipping(start, end, {}, false), reading(start, end, {}, false))
        << start << " to " << end;
  }
}

TEST_F(HoleTest, DataWrittenWhileAPollWaitsInsideASkippedStretchIsCompared) {
  hole_in_both();
  // Poll 250 is one of the hole's counted passes (209 to 308); while it waits for its
  // input, a byte is written into the hole of file 2, which then holds data there.
  static constexpr std::int64_t written_at = 600005;
  ScriptedKeyboard keyboard;
  keyboard.wait_after_poll = 250;
  keyboard.on_wait = [this] {
    memory.files["b"][written_at] = 'Z';
    holes.holes["b"] = {{hole_from, written_at}, {written_at + 1, hole_to}};
  };
  Outcome outcome = scan_outcome(holes, ReadAhead::default_size, 0, 100000000, keyboard);
  EXPECT_EQ(outcome.flow, report::Flow::range_done);
  EXPECT_NE(outcome.output.find("OFFSET::  600005"), std::string::npos) << outcome;
  // The rest of the hole is counted again, not read.
  EXPECT_LE(holes.reads_between("a", written_at + 20000, hole_to - 10000), 1u);
}

TEST_F(HoleTest, HoleInOnlyOneFileIsRead) {
  // File 2 holds data where file 1 has its hole: every byte of it differs.
  std::string& b = memory.files["b"];
  for (std::int64_t at = hole_from + 5000; at < hole_from + 5300; ++at)
    b[at] = 'q';
  holes.holes["a"] = {{hole_from, hole_to}};
  Outcome expected = reading(0, 100000000, {}, false);
  EXPECT_EQ(skipping(0, 100000000, {}, false), expected);
  EXPECT_NE(expected.output.find("OFFSET::   17299"), std::string::npos);
}

TEST_F(HoleTest, HolesPastTheEndsAndFarOffsetsAreCountedToo) {
  // Files far longer than could be read here: all holes up to their end and past it.
  memory.far_lengths = {{"a", 500000000000}, {"b", 500000000000}};
  memory.files = {{"a", "x"}, {"b", "y"}};
  holes.holes["a"] = {{0, 499999999999}, {500000000000, ReportingLayer::largest}};
  holes.holes["b"] = {{0, 499999999999}, {500000000000, ReportingLayer::largest}};
  Outcome outcome = skipping(0, 100000000000000, {}, false);
  EXPECT_EQ(outcome.flow, report::Flow::range_done);
  EXPECT_NE(outcome.output.find("OFFSET::%499999999999"), std::string::npos) << outcome;
  // One poll per pass: 49999999 skipped, then the ladder and byte scans near the end.
  EXPECT_GT(outcome.polls, 49999999);
  EXPECT_LT(holes.reads.size(), 100u);
}

}  // namespace
}  // namespace compare
