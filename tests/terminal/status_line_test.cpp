// The status line of a long scan on the terminal's last row (or on standard error when
// standard output goes elsewhere): shown after a second of scan, never in the last column,
// erased before a pause and drawn again after it, and gone on every way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "expected_screen.h"
#include "pty_session.h"
#include "support/read_faults.h"
#include "terminal_runs.h"

namespace terminal_test {
namespace {

constexpr int read_delay_ms = 40;
// 32 reads of 256 KiB per file, each 40 ms late: a scan of about 2.6 s.
constexpr std::int64_t lasting_size = 8 << 20;
// About ten seconds: a scan that is still going when the test ends it.
constexpr std::int64_t long_size = 32 << 20;

class TerminalStatusLine : public ::testing::Test {
 protected:
  // Two equal files of size bytes, but for the differences at the given offsets.
  void make_pair(std::int64_t size, const std::vector<std::int64_t>& differences = {}) {
    std::string two(static_cast<std::size_t>(size), 'a');
    for (std::int64_t offset : differences)
      two[static_cast<std::size_t>(offset)] = 'b';
    directory.make_file("one.bin", std::string(static_cast<std::size_t>(size), 'a'));
    directory.make_file("two.bin", two);
  }

  // The pair compared with reads made slow; further arguments after the names.
  LaunchOptions slow_run(const std::vector<std::string>& further = {}) {
    std::vector<std::string> arguments = {"one.bin", "two.bin"};
    arguments.insert(arguments.end(), further.begin(), further.end());
    LaunchOptions options = in_directory(directory, arguments);
    options.environment = e2e::slow_reads(read_delay_ms);
    return options;
  }

  std::string last_row() const { return session.row_text(session.rows() - 1); }
  bool status_shown() const { return last_row().find(" of ") != std::string::npos; }

  // Watches the whole run; whether the last row ever showed anything.
  bool last_row_ever_written() {
    bool written = false;
    session.wait_until([&] {
      written = written || !last_row().empty();
      return false;
    });
    return written;
  }

  // The screen as the run left it: the last row empty, the modes as found.
  void expect_given_back() {
    EXPECT_EQ(last_row(), "") << session.screen_dump();
    EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
    EXPECT_TRUE(session.scrolls_whole_screen()) << "a scrolling region was left behind";
  }

  TempDir directory;
  PtySession session{25, 80};
};

TEST_F(TerminalStatusLine, ShownAfterASecondOfScanAndGoneAtTheEnd) {
  make_pair(lasting_size);
  session.start(DUOSCAN_BINARY, slow_run());
  ASSERT_TRUE(session.wait_until([&] { return status_shown(); })) << session.screen_dump();
  std::string status = last_row();
  EXPECT_EQ(status.rfind(' ', 0), 0u) << status;
  EXPECT_NE(status.find(" of 8.3 MB   "), std::string::npos) << status;
  EXPECT_NE(status.find("% "), std::string::npos) << status;
  EXPECT_NE(status.find("/s   "), std::string::npos) << status;
  EXPECT_EQ(status.substr(status.size() - 10), "ESC aborts") << status;
  EXPECT_EQ(session.cell_char(session.rows() - 1, session.cols() - 1), 0u);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_TRUE(session.screen_contains("No differences encountered ...")) << session.screen_dump();
  expect_given_back();
}

TEST_F(TerminalStatusLine, GoneAfterEsc) {
  make_pair(long_size);
  session.start(DUOSCAN_BINARY, slow_run());
  ASSERT_TRUE(session.wait_until([&] { return status_shown(); })) << session.screen_dump();
  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_TRUE(session.screen_contains(abort_message)) << session.screen_dump();
  expect_given_back();
}

TEST_F(TerminalStatusLine, GoneAfterSigterm) {
  make_pair(long_size);
  session.start(DUOSCAN_BINARY, slow_run());
  ASSERT_TRUE(session.wait_until([&] { return status_shown(); })) << session.screen_dump();
  session.send_signal(SIGTERM);
  session.wait_for_exit();
  EXPECT_EQ(session.ending_signal(), SIGTERM);
  expect_given_back();
}

// On a narrower terminal the line keeps off the last column; on a shorter one it moves to
// the new last row.
TEST_F(TerminalStatusLine, FollowsAResize) {
  make_pair(long_size);
  session.start(DUOSCAN_BINARY, slow_run());
  ASSERT_TRUE(session.wait_until([&] { return status_shown(); })) << session.screen_dump();
  session.resize(20, 40);
  // A line drawn before the program learnt the new width may be cut at the last column;
  // the next one fits.
  ASSERT_TRUE(session.wait_until([&] {
    return status_shown() && session.cell_char(session.rows() - 1, session.cols() - 1) == 0 &&
           last_row().find("ESC") == std::string::npos;
  })) << session.screen_dump();
  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  expect_given_back();
}

// On a taller terminal the line moves to the new last row. A terminal that leaves the rows
// where they were has the old line below the cursor, and it is erased; one that pulls lines
// back from its scrollback (xterm) has moved it down with the output onto the new last row,
// and the row of its old number, which now holds a report line, is kept.
struct GrowthCase {
  const char* name;
  bool pulls_back_scrollback;
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalStatusLineGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(TerminalStatusLineGrowth, NoStaleLineAndNoReportLineLost) {
  TempDir directory;
  // 40 difference lines, then a long equal stretch: the output has scrolled, and the
  // scrollback holds its first lines.
  std::string one(static_cast<std::size_t>(long_size), 'a');
  std::string two = one;
  for (std::size_t i = 0; i < 40; ++i)
    two[i * 100] = 'b';
  directory.make_file("one.bin", one);
  directory.make_file("two.bin", two);
  LaunchOptions options = in_directory(directory, {"one.bin", "two.bin"});
  options.environment = e2e::slow_reads(read_delay_ms);
  PtySession session(15, 80);
  session.keep_scrollback(GetParam().pulls_back_scrollback);
  session.start(DUOSCAN_BINARY, options);
  auto shows_status = [&](int row) {
    return session.row_text(row).find(" of ") != std::string::npos;
  };
  ASSERT_TRUE(session.wait_until([&] { return shows_status(14); })) << session.screen_dump();
  std::vector<std::string> report_before = session.screen_rows();
  report_before.pop_back();
  std::string before_growth = session.row_text(14);
  session.resize(25, 80);
  // Drawn there by the program, not only moved there by the terminal: its text has moved on.
  ASSERT_TRUE(session.wait_until([&] {
    return shows_status(24) && session.row_text(24) != before_growth;
  })) << session.screen_dump();
  ASSERT_TRUE(session.wait_until([&] {
    for (int row = 0; row < 24; ++row)
      if (shows_status(row)) return false;
    return true;
  })) << "a stale status line\n"
      << session.screen_dump();
  // The report lines shown before are all still there, in order, on consecutive rows.
  std::vector<std::string> rows = session.screen_rows();
  auto first = std::find(rows.begin(), rows.end(), report_before.front());
  ASSERT_NE(first, rows.end()) << session.screen_dump();
  for (std::size_t i = 0; i < report_before.size(); ++i) {
    ASSERT_LT(static_cast<std::size_t>(first - rows.begin()) + i, rows.size());
    EXPECT_EQ(*(first + static_cast<std::ptrdiff_t>(i)), report_before[i])
        << "row " << i << " of the report\n"
        << session.screen_dump();
  }
  session.send_signal(SIGTERM);
  session.wait_for_exit();
  EXPECT_EQ(session.row_text(24), "") << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalStatusLineGrowth,
                         ::testing::Values(GrowthCase{"RowsStay", false},
                                           GrowthCase{"ScrollbackPulledBack", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// After any change of size exactly one status line shows, on the last row, from the next
// redraw on, whatever the old line has become: narrowed, where the terminal re-wraps the
// old line over two rows; widened again; made shorter, and taller again, where the old
// line is left on the row that was the last. With the keys from the terminal and from
// redirected input, where the terminal cannot be asked where its cursor is.
struct SizeChange {
  const char* change;
  int rows;
  int cols;
};

struct ResizeCase {
  const char* name;
  bool keys_from_terminal;
  std::vector<SizeChange> changes;  // from 40 rows of 100 columns
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusLineResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(StatusLineResizeTest, OneLineOnTheLastRow) {
  TempDir directory;
  directory.make_file("one.bin", std::string(static_cast<std::size_t>(long_size), 'a'));
  directory.make_file("two.bin", std::string(static_cast<std::size_t>(long_size), 'a'));
  LaunchOptions options = in_directory(directory, {"one.bin", "two.bin"});
  options.environment = e2e::slow_reads(read_delay_ms);
  if (!GetParam().keys_from_terminal) options.standard_input = "/dev/zero";
  PtySession session(40, 100);
  session.rewrap_when_narrowed(true);
  session.start(DUOSCAN_BINARY, options);
  auto last_row = [&] { return session.row_text(session.rows() - 1); };
  ASSERT_TRUE(session.wait_until([&] { return last_row().find(" of ") != std::string::npos; }))
      << session.screen_dump();
  // The report's rows, whole and as a terminal 40 columns wide re-wraps them: nothing else
  // may show above the last row.
  std::set<std::string> report_rows = {""};
  for (int row = 0; row < session.rows() - 1; ++row) {
    std::string text = session.row_text(row);
    report_rows.insert(text);
    for (std::size_t at = 0; at < text.size(); at += 40) {
      std::string piece = text.substr(at, 40);
      while (!piece.empty() && piece.back() == ' ')
        piece.pop_back();
      report_rows.insert(piece);
    }
  }
  auto one_line_on_the_last_row = [&] {
    for (int row = 0; row < session.rows() - 1; ++row)
      if (report_rows.count(session.row_text(row)) == 0) return false;
    std::string status = last_row();
    return status.rfind(' ', 0) == 0 && status.find(" of ") != std::string::npos &&
           static_cast<int>(status.size()) < session.cols();
  };
  for (const SizeChange& change : GetParam().changes) {
    session.resize(change.rows, change.cols);
    EXPECT_TRUE(session.wait_until(one_line_on_the_last_row, 5s)) << change.change << "\n"
                                                                  << session.screen_dump();
    // And it stays so over the next redraws.
    session.settle(600ms);
    EXPECT_TRUE(one_line_on_the_last_row()) << change.change << "\n" << session.screen_dump();
  }
  ASSERT_TRUE(session.running()) << "the scan ended before the last change of size";
  session.send_signal(SIGTERM);
  session.wait_for_exit();
  EXPECT_EQ(last_row(), "") << session.screen_dump();
}

const std::vector<SizeChange> narrower_then_wider = {{"narrower", 40, 40}, {"wider", 40, 100}};
const std::vector<SizeChange> shorter_then_taller = {{"shorter", 34, 100}, {"taller", 40, 100}};

INSTANTIATE_TEST_SUITE_P(
    Keyboards, StatusLineResizeTest,
    ::testing::Values(ResizeCase{"NarrowerWiderKeysFromTheTerminal", true, narrower_then_wider},
                      ResizeCase{"NarrowerWiderKeysRedirected", false, narrower_then_wider},
                      ResizeCase{"ShorterTallerKeysFromTheTerminal", true, shorter_then_taller},
                      ResizeCase{"ShorterTallerKeysRedirected", false, shorter_then_taller}),
    [](const auto& info) { return std::string(info.param.name); });

// The first difference line fills the first page of 15 lines after more than a second of
// scan: the pause finds the last row empty, and the line comes back once a key is typed.
TEST_F(TerminalStatusLine, ErasedForAPageAndDrawnAgainAfterIt) {
  make_pair(long_size, {std::int64_t{5} << 20, (std::int64_t{5} << 20) + 1});
  session.start(DUOSCAN_BINARY, slow_run({"/P:15"}));
  ASSERT_TRUE(session.wait_until([&] { return status_shown(); })) << session.screen_dump();
  ASSERT_TRUE(session.wait_for_text("Press <ANY KEY> to continue")) << session.screen_dump();
  EXPECT_EQ(last_row(), "") << session.screen_dump();
  session.type(" ");
  ASSERT_TRUE(session.wait_until([&] { return status_shown(); })) << session.screen_dump();
  session.type("\x1b");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  expect_given_back();
}

struct AbsentCase {
  const char* name;
  std::int64_t size;  // 0: a short run, no slow reads
  std::vector<std::string> arguments;
  std::string term;
};

void PrintTo(const AbsentCase& c, std::ostream* os) {
  *os << c.name;
}

class NoStatusLineTest : public TerminalStatusLine,
                         public ::testing::WithParamInterface<AbsentCase> {};

// Watched over the whole run, the last row is never written.
TEST_P(NoStatusLineTest, LastRowNeverWritten) {
  const AbsentCase& c = GetParam();
  make_pair(c.size == 0 ? 1000 : c.size);
  LaunchOptions options = slow_run(c.arguments);
  if (c.size == 0) options.environment.clear();
  options.term = c.term;
  session.start(DUOSCAN_BINARY, options);
  EXPECT_FALSE(last_row_ever_written()) << session.screen_dump();
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_TRUE(session.screen_contains("No differences encountered ...")) << session.screen_dump();
  if (c.term == "dumb") {
    EXPECT_EQ(session.escapes_written(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NoStatusLineTest,
    ::testing::Values(AbsentCase{"ShortRun", 0, {}, "xterm"},
                      AbsentCase{"NoProgress", lasting_size, {"--no-progress"}, "xterm"},
                      AbsentCase{"DumbTerminal", lasting_size, {}, "dumb"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output to a file, standard error the terminal: the line is drawn there in place
// and erased at the end, for the classic report, a format and --quiet alike.
struct ElsewhereCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* ending;  // how the status line ends
};

void PrintTo(const ElsewhereCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusOnStandardErrorTest : public TerminalStatusLine,
                                  public ::testing::WithParamInterface<ElsewhereCase> {};

TEST_P(StatusOnStandardErrorTest, DrawnInPlaceAndErased) {
  make_pair(lasting_size);
  LaunchOptions options = slow_run(GetParam().arguments);
  options.standard_output = directory.make_file("report.txt", "");
  session.start(DUOSCAN_BINARY, options);
  std::string shown;
  ASSERT_TRUE(session.wait_until([&] {
    for (const std::string& row : session.screen_rows()) {
      if (row.find(" of 8.3 MB") != std::string::npos) shown = row;
    }
    return !shown.empty();
  })) << session.screen_dump();
  EXPECT_EQ(shown.substr(shown.size() - std::string(GetParam().ending).size()), GetParam().ending);
  session.wait_for_exit();
  EXPECT_FALSE(session.screen_contains(" of 8.3 MB")) << session.screen_dump();
  EXPECT_EQ(describe_mode_difference(session.modes_at_start(), session.terminal_modes()), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, StatusOnStandardErrorTest,
                         ::testing::Values(ElsewhereCase{"ClassicReport", {}, "ESC aborts"},
                                           ElsewhereCase{
                                               "PlainFormat", {"--format=plain"}, " left"},
                                           ElsewhereCase{"Quiet", {"--quiet"}, " left"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output a pipe, whose reader (less, grep) may show its lines on this same
// terminal: the status line stays off the terminal unless asked for with --progress.
struct PipeCase {
  const char* name;
  std::vector<std::string> arguments;
  bool classic;
  bool shown;
};

void PrintTo(const PipeCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusWithOutputToAPipeTest : public TerminalStatusLine,
                                    public ::testing::WithParamInterface<PipeCase> {};

TEST_P(StatusWithOutputToAPipeTest, OnlyWithProgress) {
  make_pair(lasting_size);
  std::string fifo = directory.make_fifo("report");
  // Held open, so that the program's open of the FIFO does not wait; the report of an
  // equal pair fits in the FIFO, which is read once the run has ended.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LaunchOptions options = slow_run(GetParam().arguments);
  options.standard_output = fifo;
  session.start(DUOSCAN_BINARY, options);
  bool shown = false;
  bool anything = false;
  session.wait_until([&] {
    for (const std::string& row : session.screen_rows()) {
      anything = anything || !row.empty();
      shown = shown || row.find(" of 8.3 MB") != std::string::npos;
    }
    return !session.running();
  });
  std::optional<int> status = session.wait_for_exit();
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  ::close(reader);
  EXPECT_EQ(status, 0) << session.screen_dump();
  EXPECT_EQ(shown, GetParam().shown) << session.screen_dump();
  if (!GetParam().shown) {
    EXPECT_FALSE(anything) << session.screen_dump();
  }
  EXPECT_FALSE(session.screen_contains(" of 8.3 MB")) << session.screen_dump();
  // The report went into the pipe (a listing of an equal pair is empty).
  EXPECT_EQ(report.find("No differences encountered ...") != std::string::npos, GetParam().classic)
      << report;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StatusWithOutputToAPipeTest,
    ::testing::Values(PipeCase{"ClassicReport", {}, true, false},
                      PipeCase{"PlainFormat", {"--format=plain"}, false, false},
                      PipeCase{"ClassicReportWithProgress", {"--progress"}, true, true},
                      PipeCase{
                          "PlainFormatWithProgress", {"--format=plain", "--progress"}, false, true},
                      PipeCase{"ProgressTakenBack", {"--progress", "--no-progress"}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output /dev/null (a device, no reader to show lines) keeps the line on
// standard error, as a file does.
TEST_F(TerminalStatusLine, OnStandardErrorWithOutputToDevNull) {
  make_pair(lasting_size);
  LaunchOptions options = slow_run({"--format=plain"});
  options.standard_output = "/dev/null";
  session.start(DUOSCAN_BINARY, options);
  EXPECT_TRUE(session.wait_until([&] { return session.screen_contains(" of 8.3 MB"); }))
      << session.screen_dump();
  EXPECT_EQ(session.wait_for_exit(), 0) << session.screen_dump();
  EXPECT_FALSE(session.screen_contains(" of 8.3 MB")) << session.screen_dump();
}

// An error line written while the line is shown on standard error starts a row of its own,
// and nothing of the line is left behind: the classic report cut short by the file-size
// limit, and a format run that meets a read error. Both happen at offset 6 MiB, well after
// the first second; the test checks that the line was shown before the error came.
struct ErrorWhileShownCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> launcher;
  std::vector<std::string> environment;
  const char* error_line;  // how the error line starts
};

void PrintTo(const ErrorWhileShownCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::int64_t error_offset = 6 << 20;

class ErrorWhileShownTest : public TerminalStatusLine,
                            public ::testing::WithParamInterface<ErrorWhileShownCase> {};

TEST_P(ErrorWhileShownTest, ErrorLineStandsAloneAndTheLineIsGone) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/prlimit";
  std::vector<std::int64_t> differences;
  for (std::int64_t offset = error_offset; offset < lasting_size; offset += 1024)
    differences.push_back(offset);
  make_pair(lasting_size, differences);
  LaunchOptions options = slow_run(GetParam().arguments);
  options.environment.insert(options.environment.end(), GetParam().environment.begin(),
                             GetParam().environment.end());
  options.launcher = GetParam().launcher;
  options.standard_output = directory.make_file("report.txt", "");
  session.start(DUOSCAN_BINARY, options);
  const std::string error_line = GetParam().error_line;
  bool shown_before = false;
  ASSERT_TRUE(session.wait_until([&] {
    if (session.screen_contains(" of 8.3 MB")) shown_before = true;
    return session.screen_contains("duoscan: ");
  })) << session.screen_dump();
  ASSERT_TRUE(shown_before) << "the error came before the status line was shown";
  session.wait_for_exit();
  std::vector<std::string> rows = session.screen_rows();
  EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.rfind(error_line, 0) == 0; }),
            rows.end())
      << "the error line does not start a row of its own\n"
      << session.screen_dump();
  EXPECT_FALSE(session.screen_contains(" of 8.3 MB")) << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ErrorWhileShownTest,
    ::testing::Values(ErrorWhileShownCase{"ReportCutShort",
                                          {},
                                          {"/usr/bin/prlimit", "--fsize=2048", "--"},
                                          {},
                                          "duoscan: the report is incomplete: File too large"},
                      ErrorWhileShownCase{"FormatReadError",
                                          {"--format=plain"},
                                          {},
                                          {"READ_FAILURE=5@" + std::to_string(error_offset)},
                                          "duoscan: read error in 'one.bin' at offset "}),
    [](const auto& info) { return std::string(info.param.name); });

// A format reading a slow pipe against /dev/zero, two streams whose ends are not known:
// the line tells the bytes compared and the rate, and a total only where -n bounds them.
struct StreamCase {
  const char* name;
  std::vector<std::string> arguments;
  bool total_shown;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusOfAStreamTest : public TerminalStatusLine,
                            public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StatusOfAStreamTest, TotalOnlyWhereTheEndIsKnown) {
  std::string fifo = directory.make_fifo("slow");
  // Opened for reading and writing, so that neither this open nor the program's waits;
  // nonblocking, so that a full pipe never holds the writer up. Closing it ends the stream.
  int writer_fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer_fd, 0);
  std::atomic<bool> stop{false};
  // Zero bytes, as /dev/zero gives, 64 KiB every 20 ms until the line has been seen.
  std::thread writer([&] {
    const std::string zeros(64 << 10, '\0');
    while (!stop) {
      ssize_t written = ::write(writer_fd, zeros.data(), zeros.size());
      static_cast<void>(written);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(writer_fd);
  });
  std::vector<std::string> arguments = {"--format=plain", "slow", "/dev/zero"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  LaunchOptions options = in_directory(directory, arguments);
  options.standard_output = directory.make_file("report.txt", "");
  session.start(DUOSCAN_BINARY, options);
  std::string shown;
  bool seen = session.wait_until([&] {
    for (const std::string& row : session.screen_rows()) {
      if (row.find("B/s") != std::string::npos) shown = row;
    }
    return !shown.empty();
  });
  stop = true;
  writer.join();
  session.wait_for_exit();
  ASSERT_TRUE(seen) << session.screen_dump();
  EXPECT_EQ(shown.find(" of ") != std::string::npos, GetParam().total_shown) << shown;
  EXPECT_EQ(shown.find('%') != std::string::npos, GetParam().total_shown) << shown;
  if (!GetParam().total_shown) {
    // The size compared, then the rate, and nothing after it.
    EXPECT_EQ(shown.rfind(' ', 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 3), "B/s") << shown;
    EXPECT_EQ(shown.find("   "), shown.find("B   ") + 1) << shown;
  }
  EXPECT_FALSE(session.screen_contains("B/s")) << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(Runs, StatusOfAStreamTest,
                         ::testing::Values(StreamCase{"NoEnd", {}, false},
                                           StreamCase{"BytesLimit", {"-n", "1G"}, true},
                                           StreamCase{"EndOffset", {"/E:1000000000"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace terminal_test
