#include "compare/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "compare/holes_and_bad_reads_layer_test_support.h"
#include "compare/memory_files_test_support.h"
#include "compare/scan_outcome_test_support.h"
#include "device/scripted_keyboard_test_support.h"
#include "device/string_sink_test_support.h"
#include "report/difference_map.h"
#include "report/listing.h"
#include "report/reported_findings.h"
#include "report/scan_observer.h"
#include "report/scan_summary.h"

namespace compare {
namespace {

// Takes every difference, so that the scan goes on to the end of the range.
class AllFindings final : public report::Findings {
  report::Flow difference(std::int64_t, unsigned char, unsigned char) override {
    count_one();
    return report::Flow::go_on;
  }
};

// Findings that take every difference (the scan goes byte by byte) and none (it compares
// whole windows), for the tests that hold for both ways of scanning.
struct BothWaysOfScanning {
  AllFindings all;
  report::NoFindings none;
  std::array<report::Findings*, 2> findings() { return {&all, &none}; }
};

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
    keyboard.on_poll = [&] { windows_at_polls.push_back(files.window_offset(Side::file1)); };
    EXPECT_EQ(files.open_files("a", "b"), OpenFailure::none);
    Range range =
        fix_range(start, end, files.file_length(Side::file1), files.file_length(Side::file2));
    // The run's 14 banner and header lines come first and fill the first page too.
    for (int line = 0; line < 14; ++line)
      console.put_line("header");
    console.flush();
    sink.bytes.clear();
    report::Pager pager(console, keyboard, page_length, 0);
    report::ReportedFindings findings(console, pager);
    scan_end = scan({files, console, keyboard, findings}, range);
    diff_count = findings.count();
    keyboard.on_poll = nullptr;
    console.flush();
    return scan_end.flow;
  }
  // The offsets of the windows, pass by pass (the polls of a byte scan share theirs).
  std::vector<std::int64_t> passes() const {
    std::vector<std::int64_t> offsets;
    for (std::int64_t offset : windows_at_polls)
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
  device::StringSink sink;
  device::Console console{sink};
  device::ScriptedKeyboard keyboard;
  // The offset of file 1's window at each poll: a pass polls once after it, so these
  // show the passes.
  std::vector<std::int64_t> windows_at_polls;
  std::int64_t diff_count = 0;
  ScanEnd scan_end;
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
  keyboard.keys = {0, 'k', 3, 0, device::esc_key};
  EXPECT_EQ(run_scan(), report::Flow::aborted);
  // Four positions pass, the fifth poll aborts before offset 4 is looked at.
  EXPECT_EQ(reported(), (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(scan_end.offset, 4);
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
  // The third poll follows the pass at 20000: everything before 30000 was compared.
  EXPECT_EQ(scan_end.offset, 30000);
}

TEST_F(ScanTest, TheEndOfTheRangeIsTheOffsetPastIt) {
  layer.files = {{"a", std::string(25000, 'x')}, {"b", std::string(25000, 'x')}};
  EXPECT_EQ(run_scan(100, 20000), report::Flow::range_done);
  EXPECT_EQ(scan_end.offset, 20001);
  EXPECT_EQ(sink.bytes, "No differences encountered ...\r\n");
}

// A scan whose findings need only the first difference: it ends right after it, the
// rest of the files unread.
TEST(FirstFindingTest, TheFirstDifferenceEndsTheScan) {
  struct Case {
    std::int64_t first;  // -1: none
    std::int64_t second;
  };
  for (const Case& c :
       {Case{0, 5}, Case{99, 100}, Case{150, 151}, Case{29999, 40000}, Case{-1, -1}}) {
    MemoryFileLayer layer;
    std::string b(50000, 'x');
    if (c.first >= 0) b[c.first] = 'y';
    if (c.second >= 0) b[c.second] = 'y';
    layer.files = {{"a", std::string(50000, 'x')}, {"b", b}};
    device::StringSink sink;
    device::Console console(sink);
    device::NoKeys keyboard;
    ComparedFiles files(layer, 0);
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    report::FirstFinding first;
    ScanEnd end = scan({files, console, keyboard, first}, fix_range(0, 100000000, 50000, 50000));
    console.flush();
    EXPECT_EQ(sink.bytes, "") << c.first;
    if (c.first < 0) {
      EXPECT_EQ(end.flow, report::Flow::range_done);
      EXPECT_EQ(end.offset, 50001);
      EXPECT_EQ(first.count(), 0);
      continue;
    }
    EXPECT_EQ(end.flow, report::Flow::stopped) << c.first;
    EXPECT_EQ(end.offset, c.first + 1) << c.first;
    EXPECT_EQ(first.count(), 1) << c.first;
    // Exact reads: no window past the one that holds the first difference.
    std::int64_t last_read = 0;
    for (const auto& [fd, offset] : layer.reads)
      last_read = std::max(last_read, offset);
    EXPECT_LE(last_read, c.first) << c.first;
  }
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

// What an observer heard of a scan.
class RecordingObserver final : public report::ScanObserver {
 public:
  explicit RecordingObserver(bool wants) : wants_(wants) {}
  bool wants_differences() const override { return wants_; }
  void difference(std::int64_t offset, unsigned char x1, unsigned char x2) override {
    differences.push_back({offset, x1, x2});
  }
  void reached(std::int64_t offset) override { reached_offsets.push_back(offset); }
  void passed_holes(std::int64_t from, std::int64_t to) override { holes.emplace_back(from, to); }
  void ended(report::Flow flow, std::int64_t offset) override {
    ++ends;
    end_flow = flow;
    end_offset = offset;
  }

  struct Difference {
    std::int64_t offset;
    unsigned char x1, x2;
    bool operator==(const Difference&) const = default;
  };
  std::vector<Difference> differences;
  std::vector<std::int64_t> reached_offsets;
  std::vector<std::pair<std::int64_t, std::int64_t>> holes;
  int ends = 0;
  report::Flow end_flow = report::Flow::go_on;
  std::int64_t end_offset = -1;

 private:
  bool wants_;
};

// Data at both ends, a stretch both files leave as a hole between.
class ObservedScanTest : public testing::Test {
 protected:
  static constexpr std::int64_t hole_from = 10000;
  static constexpr std::int64_t hole_to = 60000;

  ObservedScanTest() {
    std::string a(80000, 'x');
    std::fill(a.begin() + hole_from, a.begin() + hole_to, '\0');
    std::string b = a;
    b[5] = 'y';
    b[65000] = 'z';
    memory.files = {{"a", a}, {"b", b}};
    holes.holes["a"] = {{hole_from, hole_to}};
    holes.holes["b"] = {{hole_from, hole_to}};
  }

  // measured: called once the files' lengths are taken, before the scan.
  ScanEnd run_scan(std::int64_t end = 100000000, const std::function<void()>& measured = {}) {
    ComparedFiles files(holes);
    EXPECT_EQ(files.open_files("a", "b"), OpenFailure::none);
    Range range = fix_range(0, end, files.file_length(Side::file1), files.file_length(Side::file2));
    if (measured) measured();
    report::ScanObservers observers;
    observers.add(counting);
    observers.add(following);
    return scan({files, console, keyboard, *findings, &observers}, range);
  }

  MemoryFileLayer memory;
  HolesAndBadReadsLayer holes{memory};
  device::StringSink sink;
  device::Console console{sink};
  device::ScriptedKeyboard keyboard;
  // Every difference, so that the scan goes to the end.
  AllFindings first;
  report::Findings* findings = &first;
  RecordingObserver counting{true};
  RecordingObserver following{false};
};

TEST_F(ObservedScanTest, HearsEachDifferenceInOrderThePassesTheSharedHoleAndTheEnd) {
  ScanEnd end = run_scan();
  EXPECT_EQ(end.flow, report::Flow::range_done);
  using D = RecordingObserver::Difference;
  EXPECT_EQ(counting.differences, (std::vector<D>{{5, 'x', 'y'}, {65000, 'x', 'z'}}));
  EXPECT_TRUE(following.differences.empty());

  for (const RecordingObserver* observer : {&counting, &following}) {
    EXPECT_TRUE(std::is_sorted(observer->reached_offsets.begin(), observer->reached_offsets.end()));
    ASSERT_FALSE(observer->reached_offsets.empty());
    EXPECT_LE(observer->reached_offsets.back(), 80001);
    // Whole windows inside the shared hole were passed over, and nothing outside it.
    std::int64_t passed = 0;
    for (const auto& [from, to] : observer->holes) {
      EXPECT_GE(from, hole_from);
      EXPECT_LE(to, hole_to);
      EXPECT_LT(from, to);
      passed += to - from;
    }
    EXPECT_GE(passed, hole_to - hole_from - std::int64_t{2} * 10000);
    EXPECT_EQ(observer->ends, 1);
    EXPECT_EQ(observer->end_flow, report::Flow::range_done);
    EXPECT_EQ(observer->end_offset, 80001);  // one past the range's end, the shorter end
  }
}

TEST_F(ObservedScanTest, AnAbortIsTheEndTheObserversHear) {
  keyboard.keys = device::esc_at_poll(3);
  ScanEnd end = run_scan();
  EXPECT_EQ(end.flow, report::Flow::aborted);
  EXPECT_EQ(counting.ends, 1);
  EXPECT_EQ(counting.end_flow, report::Flow::aborted);
  EXPECT_EQ(counting.end_offset, end.offset);
  EXPECT_EQ(counting.differences, (std::vector<RecordingObserver::Difference>{}));
}

// Takes every difference but the one at gone_at, where the reader of the output has gone.
class ReaderGoesFindings final : public report::Findings {
 public:
  explicit ReaderGoesFindings(std::int64_t gone_at) : gone_at_(gone_at) {}
  report::Flow difference(std::int64_t offset, unsigned char, unsigned char) override {
    if (offset == gone_at_) throw device::ReaderGone();
    count_one();
    return report::Flow::go_on;
  }

 private:
  std::int64_t gone_at_;
};

// A scan ended by a failure: each observer hears the end once, at the offset below which
// everything was compared, and the failure goes on to whoever started the scan. After the
// byte scan at 0 (the difference at 5) the windows begin 100 past a multiple of 10000: the
// one from 60100 takes in 70005; after the byte scan at 65000, the one from 65100 reaches
// past 75000.
TEST_F(ObservedScanTest, AFailureIsAnEndTheObserversHearToo) {
  enum class Failure { bad_read, cut, reader_gone };
  struct Case {
    const char* name;
    Failure failure;
    std::int64_t end_offset;  // where the window or the byte that failed is
    std::size_t differences;  // those the observers heard before it
  };
  const Case cases[] = {
      {"a read that fails at 70005", Failure::bad_read, 60100, 1},
      {"file 1 cut to 75000 once measured", Failure::cut, 65100, 2},
      {"the reader gone at the difference at 65000", Failure::reader_gone, 65000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    counting = RecordingObserver{true};
    following = RecordingObserver{false};
    holes.bad_spots.clear();
    memory.files["a"].resize(80000, 'x');
    ReaderGoesFindings going(65000);
    findings = &first;
    std::function<void()> measured;
    switch (c.failure) {
      case Failure::bad_read:
        holes.bad_spots["b"] = 70005;
        break;
      case Failure::cut:
        measured = [this] { memory.files["a"].resize(75000); };
        break;
      case Failure::reader_gone:
        findings = &going;
        break;
    }
    bool thrown = false;
    try {
      run_scan(100000000, measured);
    } catch (const FileError&) {
      thrown = c.failure == Failure::bad_read;
    } catch (const FileEnded&) {
      thrown = c.failure == Failure::cut;
    } catch (const device::ReaderGone&) {
      thrown = c.failure == Failure::reader_gone;
    }
    EXPECT_TRUE(thrown);
    for (const RecordingObserver* observer : {&counting, &following}) {
      EXPECT_EQ(observer->ends, 1);
      EXPECT_EQ(observer->end_flow, report::Flow::failed);
      EXPECT_EQ(observer->end_offset, c.end_offset);
    }
    EXPECT_EQ(counting.differences.size(), c.differences);
  }
}

// An observer that takes the runs of differences whole.
class RunObserver final : public report::ScanObserver {
 public:
  bool wants_differences() const override { return true; }
  void differing_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
                     std::int64_t count) override {
    for (std::int64_t i = 0; i < count; ++i)
      EXPECT_NE(x1[i], x2[i]) << offset + i;
    runs.emplace_back(offset, count);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // offset, count
};

TEST(RunsScanTest, RunsEndAtEqualBytesAtTheWindowsEdgeAndAtTheAbortingPoll) {
  MemoryFileLayer layer;
  std::string b(300, 'x');
  std::fill(b.begin(), b.begin() + 40, 'y');
  std::fill(b.begin() + 60, b.begin() + 150, 'y');
  layer.files = {{"a", std::string(300, 'x')}, {"b", b}};
  ComparedFiles files(layer);
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  Range range = fix_range(0, 100000000, 300, 300);
  device::StringSink sink;
  device::Console console{sink};
  // Polls 1 to 100 come before offsets 0 to 99, 101 after that pass, 102 before offset 100:
  // poll 120 aborts before offset 118 is looked at.
  device::ScriptedKeyboard keyboard(device::esc_at_poll(120));
  AllFindings findings;
  RunObserver observer;
  ScanEnd end = scan({files, console, keyboard, findings, &observer}, range);
  EXPECT_EQ(end.flow, report::Flow::aborted);
  EXPECT_EQ(end.offset, 118);
  using Run = std::pair<std::int64_t, std::int64_t>;
  EXPECT_EQ(observer.runs, (std::vector<Run>{{0, 40}, {60, 40}, {100, 18}}));
  EXPECT_EQ(findings.count(), 40 + 40 + 18);
}

// What the observers of the bytes hear: stretches that follow each other from the start,
// holes between them, each with both files' bytes.
class BytesObserver final : public report::ScanObserver {
 public:
  bool wants_bytes() const override { return true; }
  void compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                const unsigned char* bytes2, bool equal) override {
    EXPECT_EQ(from, covered) << "a gap or an overlap before " << from;
    EXPECT_GT(length, 0);
    if (length <= 0) return;
    file1.append(reinterpret_cast<const char*>(bytes1), static_cast<std::size_t>(length));
    file2.append(reinterpret_cast<const char*>(bytes2), static_cast<std::size_t>(length));
    if (equal) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes1), length),
                std::string(reinterpret_cast<const char*>(bytes2), length))
          << "told equal at " << from;
    }
    covered = from + length;
  }
  void passed_holes(std::int64_t from, std::int64_t to) override {
    EXPECT_EQ(from, covered);
    file1.append(static_cast<std::size_t>(to - from), '\0');
    file2.append(static_cast<std::size_t>(to - from), '\0');
    covered = to;
  }
  std::int64_t covered = 0;
  std::string file1;
  std::string file2;
};

// What a scan that BytesObserver hears needs beside its files: a console writing to a
// string, no keys, and the observer listening.
struct BytesScanParts {
  BytesScanParts() { observers.add(observer); }
  device::StringSink sink;
  device::Console console{sink};
  device::NoKeys keyboard;
  BytesObserver observer;
  report::ScanObservers observers;
};

TEST(BytesObserverTest, EveryComparedByteIsToldOnceInOrderWithBothFilesBytes) {
  std::string a(47000, 'x');
  std::fill(a.begin() + 20000, a.begin() + 40000, '\0');
  std::string b = a;
  for (std::int64_t at : {0, 99, 150, 9999, 10000, 12345, 44000, 46999})
    b[at] = 'y';
  for (std::int64_t at = 3000; at < 3300; ++at)
    b[at] = static_cast<char>(at);
  BothWaysOfScanning ways;
  for (report::Findings* findings : ways.findings()) {
    MemoryFileLayer memory;
    memory.files = {{"a", a}, {"b", b}};
    HolesAndBadReadsLayer holes{memory};
    holes.holes["a"] = {{20000, 40000}};
    holes.holes["b"] = {{20000, 40000}};
    ComparedFiles files(holes);
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    BytesScanParts parts;
    // The range ends inside a window, past the data.
    ScanEnd end = scan({files, parts.console, parts.keyboard, *findings, &parts.observers},
                       fix_range(0, 46999, 47000, 47000));
    EXPECT_EQ(end.flow, report::Flow::range_done);
    EXPECT_EQ(parts.observer.covered, 47000);
    EXPECT_EQ(parts.observer.file1, a);
    EXPECT_EQ(parts.observer.file2, b);
  }
}

// A layer that knows stretches of file 1 alike in file 2 (as digests that agree tell).
class AgreedStretchesLayer final : public FileLayer {
 public:
  explicit AgreedStretchesLayer(FileLayer& inner) : inner_(inner) {}
  std::vector<std::pair<std::int64_t, std::int64_t>> agreed;  // [from, to) in file 1

  platform::OpenResult open(const std::string& name, platform::OpenAs as) override {
    platform::OpenResult opened = inner_.open(name, as);
    // File 1 is opened last as "a" (after the check's open, closed at once).
    if (name == "a") first_fd_ = opened.fd;
    return opened;
  }
  platform::LengthResult length(int fd) override { return inner_.length(fd); }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    return inner_.read_at(fd, offset, buffer, size);
  }
  platform::ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) override {
    return inner_.read_next(fd, buffer, size);
  }
  void close(int fd) override { inner_.close(fd); }
  platform::Extent extent_at(int fd, std::int64_t offset) override {
    return inner_.extent_at(fd, offset);
  }
  std::int64_t agreed_end(int fd, std::int64_t offset) override {
    // Asked of file 1 only: the other file's offsets are its pairs.
    EXPECT_EQ(fd, first_fd_);
    for (auto [from, to] : agreed) {
      if (offset >= from && offset < to) return to;
    }
    return offset;
  }

 private:
  FileLayer& inner_;
  int first_fd_ = -1;
};

// Stretches the layer knows alike are passed over unread, yet counted as a scan that reads
// them counts them: compared and equal, never as holes, and the holes both files share
// inside them still passed over as holes.
TEST(AgreedStretchesTest, PassedUnreadAndCountedAsReadingThemCounts) {
  std::string a = varied_bytes(100000);
  std::fill(a.begin() + 30000, a.begin() + 50000, '\0');
  std::string b = a;
  b[75000] = static_cast<char>(~a[75000]);
  b[99999] = static_cast<char>(~a[99999]);
  struct Counts {
    report::SummaryCounts summary;
    std::vector<report::MapCell> cells;
    std::size_t reads_before_70000 = 0;
    std::int64_t listed = 0;
  };
  auto run = [&](bool agreeing, report::Findings& findings) {
    MemoryFileLayer memory;
    memory.files = {{"a", a}, {"b", b}};
    HolesAndBadReadsLayer holes{memory};
    holes.holes["a"] = {{30000, 50000}};
    holes.holes["b"] = {{30000, 50000}};
    AgreedStretchesLayer layer{holes};
    // Alike up to the first difference, over the shared hole; the last, partial window
    // (90000 on) is not whole inside one: it is read.
    if (agreeing) layer.agreed = {{0, 75000}, {76000, 99999}};
    ComparedFiles files(layer);
    EXPECT_EQ(files.open_files("a", "b"), OpenFailure::none);
    device::StringSink sink;
    device::Console console{sink};
    device::NoKeys keyboard;
    report::ScanSummary summary(100000, [] { return std::int64_t{0}; });
    report::DifferenceMap map(0, 100000, 100000, 10);
    report::ScanObservers observers;
    observers.add(summary);
    observers.add(map);
    ScanEnd end =
        scan({files, console, keyboard, findings, &observers}, fix_range(0, 99999, 100000, 100000));
    EXPECT_EQ(end.flow, report::Flow::range_done);
    return Counts{summary.counts(), map.cells(10), holes.reads_between("a", 0, 70000),
                  findings.count()};
  };
  for (bool byte_by_byte : {true, false}) {
    SCOPED_TRACE(byte_by_byte ? "byte by byte" : "whole windows");
    AllFindings all_read, all_agreed;
    report::NoFindings none_read, none_agreed;
    report::Findings& read_findings = byte_by_byte ? static_cast<report::Findings&>(all_read)
                                                   : static_cast<report::Findings&>(none_read);
    report::Findings& agreed_findings = byte_by_byte ? static_cast<report::Findings&>(all_agreed)
                                                     : static_cast<report::Findings&>(none_agreed);
    Counts read = run(false, read_findings);
    Counts agreed = run(true, agreed_findings);
    EXPECT_EQ(read.summary.compared, 80000);
    EXPECT_EQ(read.summary.holes, 20000);
    EXPECT_EQ(read.summary.differing, 2);
    EXPECT_GT(read.reads_before_70000, 0u);
    EXPECT_EQ(agreed.reads_before_70000, 0u);
    EXPECT_EQ(agreed.summary, read.summary);
    EXPECT_EQ(agreed.listed, read.listed);
    ASSERT_EQ(agreed.cells.size(), read.cells.size());
    for (std::size_t i = 0; i < read.cells.size(); ++i) {
      EXPECT_EQ(agreed.cells[i].compared, read.cells[i].compared) << i;
      EXPECT_EQ(agreed.cells[i].holes, read.cells[i].holes) << i;
      EXPECT_EQ(agreed.cells[i].differing, read.cells[i].differing) << i;
    }
  }
}

// Two streams: no end is known before they end, so the range reaches the largest offset;
// the bytes are told from the first window on all the same.
TEST(BytesObserverTest, StreamsWithoutAnEndAreToldFromTheirFirstByte) {
  std::string a = varied_bytes(25000);
  std::string b = a;
  for (std::int64_t at : {7, 5000, 12000})
    b[at] = 'Z';
  BothWaysOfScanning ways;
  for (report::Findings* findings : ways.findings()) {
    MemoryFileLayer memory;
    memory.files = {{"a", a}, {"b", b}};
    ComparedFiles files(memory);
    ASSERT_EQ(files.open_files(FileToOpen{"a", platform::OpenAs::stream},
                               FileToOpen{"b", platform::OpenAs::stream}),
              OpenFailure::none);
    Range range = fix_range(0, std::numeric_limits<std::int64_t>::max(),
                            files.file_length(Side::file1), files.file_length(Side::file2));
    ASSERT_EQ(range.end_offset, std::numeric_limits<std::int64_t>::max());
    BytesScanParts parts;
    ScanEnd end = scan({files, parts.console, parts.keyboard, *findings, &parts.observers}, range);
    EXPECT_EQ(end.flow, report::Flow::range_done);
    ASSERT_GE(parts.observer.covered, 25000);
    EXPECT_TRUE(parts.observer.file1.compare(0, a.size(), a) == 0) << "file 1's bytes";
    EXPECT_TRUE(parts.observer.file2.compare(0, b.size(), b) == 0) << "file 2's bytes";
  }
}

TEST(BytesObserverTest, AnAbortedScanTellsTheBytesUpToWhereItEnded) {
  for (int esc_poll : {1, 2, 50, 130}) {
    MemoryFileLayer memory;
    memory.files = {{"a", std::string(30000, 'x')}, {"b", std::string(30000, 'y')}};
    ComparedFiles files(memory);
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    device::StringSink sink;
    device::Console console{sink};
    device::ScriptedKeyboard keyboard;
    keyboard.keys = device::esc_at_poll(esc_poll);
    AllFindings all;
    BytesObserver observer;
    report::ScanObservers observers;
    observers.add(observer);
    ScanEnd end =
        scan({files, console, keyboard, all, &observers}, fix_range(0, 100000000, 30000, 30000));
    EXPECT_EQ(end.flow, report::Flow::aborted) << esc_poll;
    EXPECT_EQ(observer.covered, end.offset) << esc_poll;
    EXPECT_EQ(observer.file1, std::string(static_cast<std::size_t>(end.offset), 'x'));
  }
}

// A listing takes the runs of whole windows: every difference, in order, as the listing
// of the same differences put one by one, across window edges and up to the shorter end.
TEST(ListingScanTest, WholeWindowRunsListEveryDifferenceOnce) {
  std::string a(35000, 'x');
  std::string b = a;
  // Runs that cross window edges, lone bytes, a run up to the end of the shorter file.
  for (auto [from, to] : std::vector<std::pair<int, int>>{
           {0, 3}, {9990, 10020}, {15000, 15001}, {19999, 20000}, {29950, 31000}, {34990, 35000}})
    for (int i = from; i < to; ++i)
      b[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 7);
  b += "tail";
  MemoryFileLayer layer;
  layer.files = {{"a", a}, {"b", b}};
  for (report::Format format : {report::Format::plain, report::Format::ranges}) {
    ComparedFiles files(layer);
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    Range range =
        fix_range(0, 100000000, files.file_length(Side::file1), files.file_length(Side::file2));
    device::StringSink listed;
    report::Listing listing(format, listed);
    report::ListedFindings findings(listing, 35000);
    device::StringSink screen;
    device::Console console{screen};
    device::ScriptedKeyboard keyboard;
    ScanEnd end = scan({files, console, keyboard, findings}, range);
    EXPECT_EQ(end.flow, report::Flow::range_done);
    listing.put_end({});

    device::StringSink expected_sink;
    report::Listing expected(format, expected_sink);
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i])
        expected.put_difference(static_cast<std::int64_t>(i), static_cast<unsigned char>(a[i]),
                                static_cast<unsigned char>(b[i]));
    }
    expected.put_end({});
    EXPECT_EQ(listed.bytes, expected_sink.bytes);
    EXPECT_EQ(findings.count(), expected.differences());
  }
}

}  // namespace
}  // namespace compare
