// The run from its first line to its end: banner, words, files, switches, header lines,
// range and scan, the two ways out, finish and the fatal error report, and what the run
// came to, for the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compare/file_access.h"
#include "compare/range.h"
#include "compare/scan.h"
#include "device/console.h"
#include "device/keyboard.h"
#include "report/difference_map.h"
#include "report/status_line.h"
#include "run/command_line.h"

namespace run {

struct RunIo {
  device::Console& console;
  device::Keyboard& keyboard;
  compare::FileLayer& files;
  // Standard input and output are both the terminal: the fatal report waits for a key.
  bool interactive;
  // Where the error lines of a run for scripts go; null: standard error.
  device::OutputSink* error_output = nullptr;
  // Where the listing of a format goes; null: standard output.
  device::OutputSink* listing_output = nullptr;
  // Where a long scan shows its status line; null: nowhere.
  report::StatusTarget* status = nullptr;
  // The status line says that ESC aborts: the keys come from the terminal.
  bool status_esc_aborts = false;
  // The text map is drawn on the terminal, as large as it is then; false: a fixed size.
  bool map_on_terminal = false;
  // The map's shades: ASCII for a terminal that cannot show the UTF-8 blocks.
  report::MapGlyphs map_glyphs = report::MapGlyphs::utf8;
  // Each file's next stretch is read on a thread of its own while the scan compares (files
  // must take reads from another thread).
  bool reads_beside = false;
  // The side-by-side rows mark the differing bytes in colour.
  bool rows_in_colour = false;
  // The side-by-side rows go to a terminal, whose width may have them as two lines each.
  bool rows_on_terminal = false;
};

// What a run came to.
struct RunOutcome {
  // Fewer than two names, an open error, the same-name refusal, a fatal report, or a
  // report that could not be written in full.
  bool trouble = false;
  // Differences found (the offset one past the shorter file's end counts).
  std::int64_t differences = 0;
  // Whether the scan ran, and how and where it ended.
  bool scanned = false;
  compare::ScanEnd scan_end;

  // The range as fixed once both files are measured, and whether it ends at the default
  // end for want of an /E.
  compare::Range range;
  bool default_end = false;
  bool lengths_differ = false;
  // The whole range was compared, and it reached the end of the shorter of two files of
  // different lengths.
  bool lengths_end_apart = false;
  // Why the classic report ended as it did (an open that failed and why, a fatal report's
  // switch word or file, the end of the shorter file), for standard error after the run
  // when the report went elsewhere than the terminal: a line without the program's name
  // each.
  std::vector<std::string> reasons;

  // The reader of standard output went away: the run ended quietly, its status that of
  // what it had found by then.
  bool reader_gone = false;

  // A file ended during the scan, shorter than it was measured: scan_end is not known.
  bool file_ended = false;
  // Error lines of a classic run that its report says nothing of (a file cut during the
  // run), for standard error after the run wherever the report went; unlike the reasons,
  // which only a report that went elsewhere than the terminal needs.
  std::vector<std::string> classic_errors;
  // The link to another host failed: the run ends with status 2 whatever the options.
  bool link_fault = false;

  bool whole_range() const {
    return scanned && !file_ended && scan_end.flow == report::Flow::range_done;
  }
};

// What the report cannot tell about how it ended, for standard error once the terminal has
// been given back: the classic run's error lines (a fault of the link to another host among them),
// a line for a report that the end of the key input cut short, and one for a comparison that the
// default end stopped before the end of the files. Each line without the program's name; none when
// nothing is due.
std::vector<std::string> run_notes(const RunOutcome& outcome);

// 2 for a fault of the link to another host; else 0 on every way out, unless the options
// ask for a status that says what happened: 2 for trouble, else 1 for differences (lengths
// that end apart among them), else 0 when the whole range was compared and the default end
// did not cut it short, else 2.
int exit_status(const Options& options, const RunOutcome& outcome);

// Whether the classic default end stopped the comparison before the last offset at which
// the files can differ.
bool stopped_by_default_end(const RunOutcome& outcome);

// One whole run on the words of the command line (the arguments that are not options).
// With the classic report every line goes to the console; a run for scripts writes
// nothing there, reads no key, and tells its errors as lines.
RunOutcome run_sequence(const Arguments& arguments, const RunIo& io);

// The classic run on these words.
RunOutcome run_sequence(const std::vector<std::string>& words, const RunIo& io);

// The fatal error report: its lines, then, when interactive, the wait for a key. The
// caller closes the files. It serves a failed allocation too (out_of_memory.h), so it
// writes into room set aside before: its pieces fit the room the console's buffer keeps
// (Console::spare_piece_size), and the keys read during its pause go into the keyboard's
// reserve. Only a burst of keys larger than that reserve, typed during the pause,
// allocates; should that fail too, the exception ends the run through the report of an
// unexpected fault (program.h).
void put_fatal_report(const RunIo& io, std::string_view message, std::string_view place);

}  // namespace run
