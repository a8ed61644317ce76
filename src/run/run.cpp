#include "run/run.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "compare/range.h"
#include "compare/scan.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "report/error_lines.h"
#include "report/fatal_places.h"
#include "report/hex_view.h"
#include "report/listing.h"
#include "report/pager.h"
#include "report/reported_findings.h"
#include "report/scan_observer.h"
#include "report/status_line.h"
#include "run/command_line.h"
#include "run/read_number.h"
#include "run/views.h"

namespace run {

namespace {

using device::Console;

void put_banner(Console& console) {
  console.put_line("");
  console.put_line("DUOSCAN v1.00 - The BYTE for BYTE File Comparison Utility - 03/05/93");
  console.put_line("Linux edition - free to use, copy and share");
  console.put_line("");
}

void put_usage(Console& console) {
  static constexpr std::string_view lines[] = {
      "Usage: DUOSCAN File1 File2 [/S:start] [/E:end] [/P:page]",
      "",
      "Where: File1 = first file to compare",
      "       File2 = second file to compare to first",
      "       start = optional offset to START comparison",
      "         end = optional offset to END comparison",
      "        page = page length in lines (default is NON-STOP)",
      "",
      "DUOSCAN compares two files of ANY size BYTE for BYTE showing all",
      "differences in DECimal, HEXadecimal and ASCII CHaRacter values.",
      "",
  };
  for (std::string_view line : lines)
    console.put_line(line);
}

void put_page_length_line(Console& console, std::int64_t page_length) {
  console.put_text("Page Length =");
  if (page_length < 1) {
    console.put_line(" NON-STOP");
  } else {
    console.put_number(page_length);
    console.put_line("lines");
  }
  console.put_line("");
}

void put_file_name_line(Console& console, const std::string& file1_name,
                        const std::string& file2_name) {
  console.put_text("Now Comparing... '");
  console.put_name(file1_name);
  console.put_text("' <vs> '");
  console.put_name(file2_name);
  console.put_line("'");
  console.put_line("");
}

// Both files closed, everything written: the run is over.
void finish(compare::ComparedFiles& files, Console& console) {
  files.close_all();
  console.flush();
}

// What every step of a run shares: where it writes, and what it has come to.
struct RunState {
  const RunIo& io;
  const Options& options;
  report::ErrorLines& errors;
  RunOutcome& outcome;
  report::Listing* listing;    // null: no format asked for
  device::OutputSink& output;  // standard output, for what is not the console's

  bool classic() const { return !options.for_scripts(); }
};

void fatal_report(const RunState& run, compare::ComparedFiles& files, std::string_view message,
                  std::string_view place) {
  files.close_all();
  run.outcome.trouble = true;
  put_fatal_report(run.io, message, place);
}

// Why a file could not be opened, in the words of the system.
std::string open_reason(int error) {
  // A directory has its own word; anything else that is no file to compare does not.
  if (error == EINVAL) return "not a regular file or block device";
  return std::strerror(error);
}

bool is_stream_kind(platform::FileKind kind) {
  return kind == platform::FileKind::pipe || kind == platform::FileKind::socket ||
         kind == platform::FileKind::character_device || kind == platform::FileKind::unsized;
}

// The line that says why name was not compared: a stream that only the script modes read,
// or an open that failed.
std::string open_failure_line(const std::string& name, int error, platform::FileKind kind) {
  if (error == EINVAL && is_stream_kind(kind)) {
    return "'" + name + "' is " + std::string(platform::kind_name(kind)) +
           ": a classic run needs files with a length; --format and --quiet read streams";
  }
  std::string line = "cannot open '" + name + "': " + open_reason(error);
  // "-" is standard input only where streams are read.
  if (name == "-" && error == ENOENT)
    line +=
        "; a classic run needs files with a length; --format and --quiet read streams, "
        "standard input as -";
  return line;
}

// The line of a failed file operation, naming the file as given; cause: what the file
// layer knows of it beyond the message (a fault of the link to another host).
std::string file_error_line(const compare::FileError& error, const WordTable& table,
                            const std::string& cause = {}) {
  std::string name = "'" + table.word(compare::file_number(error.side())) + "'";
  const std::string& why = cause.empty() ? error.message() : cause;
  if (error.offset() < 0) return "cannot measure " + name + ": " + why;
  return "read error in " + name + " at offset " + std::to_string(error.offset()) + ": " + why;
}

// A fault of the link to another host ends every run with status 2 and one line on
// standard error; a classic run's report has said its own line already, so its line
// follows once the terminal is given back.
void link_fault(const RunState& run, const std::string& line) {
  run.outcome.trouble = true;
  run.outcome.link_fault = true;
  if (run.classic()) {
    run.outcome.classic_errors.push_back(line);
  } else {
    run.errors.put(line);
  }
}

// The line of a file found shorter than it was measured.
std::string file_ended_line(const compare::FileEnded& ended, const WordTable& table) {
  return "'" + table.word(compare::file_number(ended.side())) + "' ended at offset " +
         std::to_string(ended.ended_at()) + " during the run; it was " +
         std::to_string(ended.length()) + " bytes at the start";
}

// From the opening of the files to the end of the scan. Every way out of it, a refusal,
// an open error, the end of the range, ESC or the end of the input, has written its last
// lines already and ends the run the same way.
void compare_files(const RunState& run, compare::ComparedFiles& files, const WordTable& table,
                   std::int64_t run_start) {
  Console& console = run.io.console;
  const std::string& file1_name = table.word(1);
  const std::string& file2_name = table.word(2);

  // The script modes read streams too: they need no length before they start.
  platform::OpenAs as = run.classic() ? platform::OpenAs::file : platform::OpenAs::file_or_stream;
  compare::OpenFailure failure =
      files.open_files(compare::FileToOpen{file1_name, as, run.options.skip1},
                       compare::FileToOpen{file2_name, as, run.options.skip2});
  if (failure != compare::OpenFailure::none) {
    run.outcome.trouble = true;
    const std::string& name = failure == compare::OpenFailure::file1 ? file1_name : file2_name;
    std::string cause = run.io.files.failure_cause();
    std::string line = cause.empty()
                           ? open_failure_line(name, files.open_error(), files.open_kind())
                           : "cannot open '" + name + "': " + cause;
    if (run.classic()) compare::put_open_error(console, failure, name);
    if (!cause.empty()) {
      link_fault(run, line);
    } else if (run.classic()) {
      run.outcome.reasons.push_back(line);
    } else {
      run.errors.put(line);
    }
    return;
  }

  // The switches are read only now: with a file that cannot be opened the user learns
  // that, and a switch value too large to hold does not end the run first.
  Settings settings;
  for (const SwitchProblem& problem : read_switches(table, settings))
    run.outcome.classic_errors.push_back(problem.line + ": " + problem.read_as);
  // The default end is the classic report's: a run for scripts compares to the end.
  if (!run.classic() && !settings.end_given) settings.end_offset = Settings::no_end;
  // -n counts from the start; the nearer of its end and /E's wins.
  const std::int64_t limit = run.options.bytes;
  if (limit >= 0) {
    std::int64_t from = settings.start_offset > 0 ? settings.start_offset : 0;
    std::int64_t limit_end = from > Settings::no_end - limit ? Settings::no_end : from + limit - 1;
    if (!settings.end_given || limit_end < settings.end_offset) settings.end_offset = limit_end;
    settings.end_given = true;
  }
  if (run.classic()) {
    put_page_length_line(console, settings.page_length);
    put_file_name_line(console, file1_name, file2_name);
  }
  // Byte for byte: on a file system that tells a.txt from A.TXT they are two files. A run
  // for scripts compares the file with itself, as the shell's tools do.
  if (run.classic() && file1_name == file2_name) {
    run.outcome.trouble = true;
    console.beep();
    console.put_line("ERROR!  YOU MUST SPECIFY TWO >>>DIFFERENT<<< FILES TO COMPARE...");
    run.outcome.reasons.push_back("'" + file1_name + "' and '" + file2_name +
                                  "' are the same name");
    return;
  }

  std::int64_t file1_length = files.file_length(compare::Side::file1);
  std::int64_t file2_length = files.file_length(compare::Side::file2);
  // A map shows the whole of both files unless /E says otherwise.
  if (run.options.map && !settings.end_given)
    settings.end_offset = std::numeric_limits<std::int64_t>::max();
  compare::Range range =
      compare::fix_range(settings.start_offset, settings.end_offset, file1_length, file2_length);
  if (run.classic()) compare::put_range_header(console, range);
  files.expect_range(range.start_offset, range.end_offset);
  run.outcome.range = range;
  run.outcome.default_end = run.classic() && !settings.end_given;
  run.outcome.lengths_differ = file1_length != file2_length;

  report::Pager pager(console, run.io.keyboard, settings.page_length, run_start);
  report::ReportedFindings reported(console, pager);
  report::FirstFinding first;
  report::NoFindings counted_by_views;
  // Nothing is wanted of a run that is quiet but whether the files differ.
  std::optional<RunViews> views;
  if (!run.options.quiet) {
    views.emplace(run.options,
                  ViewSetup{file1_name, file2_name, file1_length, file2_length, range,
                            settings.end_offset, run.io.map_on_terminal, run.io.map_glyphs,
                            &run.output, run.io.rows_in_colour, run.io.rows_on_terminal});
    // The rows around each difference show bytes also where a layer knows both files alike.
    if (run.options.format == Format::hex) {
      files.show_rows_near_differences(run.options.context, report::HexView::row_bytes,
                                       range.start_offset);
    }
  }
  std::int64_t end_of_file = compare::end_of_file_in_range(range, file1_length, file2_length);
  std::optional<report::ListedFindings> listed;
  if (run.listing) listed.emplace(*run.listing, end_of_file);
  report::Findings& findings = run.classic() ? static_cast<report::Findings&>(reported)
                               : views && views->replace_listing()
                                   ? static_cast<report::Findings&>(counted_by_views)
                               : listed ? static_cast<report::Findings&>(*listed)
                                        : static_cast<report::Findings&>(first);
  // Erased on every way out of here, an exception's included.
  std::optional<report::StatusLine> status;
  if (run.io.status) {
    // Two streams not ended yet and no end asked for that comes before them: the range's
    // end is only a bound, and the line leaves it out.
    const bool end_unknown = file1_length == compare::unknown_length &&
                             file2_length == compare::unknown_length &&
                             range.end_offset == range.min_length;
    status.emplace(*run.io.status, platform::steady_milliseconds, range.start_offset,
                   end_unknown ? report::unknown_end : range.end_offset, run.io.status_esc_aborts);
    pager.set_status(&*status);
    // A file on another host: the line tells what both ends have digested.
    compare::FileLayer& layer = run.io.files;
    if (layer.bytes_digested() >= 0)
      status->set_digested([&layer] { return layer.bytes_digested(); });
  }
  if (run.listing && run.options.skips_given)
    run.listing->give_file_offsets(run.options.skip1, run.options.skip2);
  std::optional<report::ListingFlush> listing_flush;
  if (run.listing) listing_flush.emplace(*run.listing, platform::steady_milliseconds);
  report::ScanObservers observers;
  if (status) observers.add(*status);
  if (listing_flush) observers.add(*listing_flush);
  if (views) views->add_observers(observers);
  report::ListingEnd listing_end;
  listing_end.file1_name = file1_name;
  listing_end.file2_name = file2_name;
  listing_end.file1_length = file1_length;
  listing_end.file2_length = file2_length;
  listing_end.start_offset = range.start_offset;
  listing_end.end_offset = range.end_offset;
  run.outcome.scanned = true;
  // -n 0 compares nothing: the files are equal in no byte looked at.
  const bool nothing_to_compare = limit == 0;
  try {
    if (nothing_to_compare) {
      findings.range_done();
      run.outcome.scan_end = {report::Flow::range_done, range.start_offset};
    } else {
      run.outcome.scan_end =
          compare::scan({files, console, run.io.keyboard, findings, &observers}, range);
    }
  } catch (const device::ReaderGone&) {
    // What was found before the reader went is what the status tells; the range was not
    // compared in full.
    run.outcome.differences = findings.count();
    run.outcome.scan_end.flow = report::Flow::stopped;
    throw;
  } catch (const compare::FileError& error) {
    if (status) status->end();
    if (!run.listing) throw;
    std::string line = file_error_line(error, table, run.io.files.failure_cause());
    listing_end.file1_length = files.known_length(compare::Side::file1);
    listing_end.file2_length = files.known_length(compare::Side::file2);
    listing_end.error = line;
    // Every offset below the failed read's has been compared (a length has no offset).
    listing_end.reached = error.offset();
    run.listing->put_end(listing_end);
    throw;
  } catch (const compare::FileEnded& ended) {
    // The report stops where the file ended, without its closing line.
    if (status) status->end();
    run.outcome.trouble = true;
    run.outcome.file_ended = true;
    run.outcome.differences = findings.count();
    std::string line = file_ended_line(ended, table);
    if (run.classic()) {
      run.outcome.classic_errors.push_back(line);
      return;
    }
    if (run.listing) {
      listing_end.error = line;
      listing_end.reached = ended.window_offset();
      run.listing->put_end(listing_end);
    }
    run.errors.put(line);
    return;
  }
  if (status) status->end();
  run.outcome.differences =
      views && views->replace_listing() ? views->differing() : findings.count();
  // A stream's length is known once it has ended: the range and the end of file with it.
  file1_length = files.known_length(compare::Side::file1);
  file2_length = files.known_length(compare::Side::file2);
  range =
      compare::fix_range(settings.start_offset, settings.end_offset, file1_length, file2_length);
  run.outcome.range = range;
  end_of_file =
      nothing_to_compare ? -1 : compare::end_of_file_in_range(range, file1_length, file2_length);
  // The run's closing error lines follow everything standard output is given, the
  // listing's last lines included.
  std::vector<std::string> closing_lines;
  if (views && !views->draw({console, run.output, closing_lines}, file1_length, file2_length))
    run.outcome.trouble = true;
  // Files of two lengths differ once the range reaches the end of the shorter one, also
  // when the longer one goes on with the 0 that the shorter one reads as there.
  bool lengths_end_apart = run.outcome.whole_range() && end_of_file >= 0;
  run.outcome.lengths_end_apart = lengths_end_apart;
  if (lengths_end_apart) {
    const std::string& shorter =
        file1_length >= 0 && (file1_length < file2_length || file2_length < 0) ? file1_name
                                                                               : file2_name;
    std::string line = "EOF on '" + shorter + "' at offset " + std::to_string(end_of_file);
    // The classic report has its own end: the line follows it, after the run. --quiet
    // says nothing.
    if (run.classic()) {
      run.outcome.reasons.push_back(line);
    } else if (run.listing || run.options.format == Format::hex) {
      closing_lines.push_back(line);
    }
  }
  // Standard error's lines once standard output has had its last (ErrorLines settles it).
  auto put_closing_lines = [&run, &closing_lines] {
    for (const std::string& line : closing_lines)
      run.errors.put(line);
  };
  if (run.classic()) {
    put_closing_lines();
    return;
  }
  // A run for scripts has no report to follow: a listing cannot show the end of file as a
  // byte, so it is counted apart.
  if (lengths_end_apart) ++run.outcome.differences;
  if (!run.listing) {
    put_closing_lines();
    return;
  }
  listing_end.file1_length = file1_length;
  listing_end.file2_length = file2_length;
  listing_end.start_offset = range.start_offset;
  // An empty range ends before it starts.
  listing_end.end_offset = nothing_to_compare ? range.start_offset - 1 : range.end_offset;
  listing_end.complete = run.outcome.whole_range();
  if (!listing_end.complete) listing_end.reached = run.outcome.scan_end.offset;
  std::string view_fields;
  if (views && run.options.format == Format::json) {
    view_fields = views->json_fields(run.output, file1_length, file2_length);
    if (views->replace_listing()) listing_end.differences = views->differing();
    listing_end.more_fields = view_fields;
  }
  run.listing->put_end(listing_end);
  put_closing_lines();
}

}  // namespace

int exit_status(const Options& options, const RunOutcome& outcome) {
  if (outcome.link_fault) return 2;
  if (!options.tells_status()) return 0;
  if (outcome.trouble) return 2;
  if (outcome.differences > 0 || outcome.lengths_end_apart) return 1;
  // The default end stopped the comparison before the files' end: the answer is not known.
  if (outcome.whole_range() && !stopped_by_default_end(outcome)) return 0;
  return 2;
}

bool stopped_by_default_end(const RunOutcome& outcome) {
  // Offsets up to min_length - 1 can differ, and min_length itself when the lengths differ
  // (one file has a byte there, the other none); past that both files read as nothing.
  const compare::Range& range = outcome.range;
  std::int64_t last_that_can_differ =
      outcome.lengths_differ ? range.min_length : range.min_length - 1;
  return outcome.default_end && range.end_offset < last_that_can_differ;
}

std::vector<std::string> run_notes(const RunOutcome& outcome) {
  std::vector<std::string> notes = outcome.classic_errors;
  // Trouble has been told already, or nobody reads the report; and a scan it cut short
  // has no end to tell. A reader that went wanted nothing more.
  if (outcome.reader_gone) return {};
  if (!outcome.scanned || outcome.trouble) return notes;
  const compare::ScanEnd& end = outcome.scan_end;
  // At the poll after the last offset, only a report without differences misses a line.
  if (end.flow == report::Flow::input_ended &&
      (end.offset <= outcome.range.end_offset || outcome.differences == 0)) {
    notes.push_back("the key input ended at offset " + std::to_string(end.offset) +
                    ": the report is incomplete");
  }
  const compare::Range& range = outcome.range;
  if (outcome.whole_range() && stopped_by_default_end(outcome)) {
    std::string length = std::to_string(range.min_length);
    // A start past the default end raised the end to the start.
    std::string where = range.end_offset == Settings::default_end_offset
                            ? "the default end offset " + std::to_string(range.end_offset)
                            : "offset " + std::to_string(range.end_offset) +
                                  " (the start, past the default end " +
                                  std::to_string(Settings::default_end_offset) + ")";
    notes.push_back("stopped at " + where + " of " + length + " bytes; give /E:" + length +
                    " to compare the rest");
  }
  return notes;
}

void put_fatal_report(const RunIo& io, std::string_view message, std::string_view place) {
  // Each piece fits in the room the console keeps for it, a failed allocation's message
  // and place too (out_of_memory.cpp).
  static constexpr std::string_view in = " in ";
  static constexpr std::string_view hit_any_key = "Hit any key to return to system";
  static_assert(in.size() <= Console::spare_piece_size);
  static_assert(hit_any_key.size() <= Console::spare_piece_size);
  Console& console = io.console;
  console.put_line_end();
  console.put_unfitted(message);
  console.put_unfitted(in);
  console.put_unfitted(place);
  console.put_line_end();
  if (io.interactive) {
    console.put_line_end();
    console.put_unfitted(hit_any_key);
    console.flush();
    io.keyboard.discard_and_wait_any();
    console.put_line_end();
  }
  console.flush();
}

namespace {

// The run itself, for run_sequence.
void run_to_its_end(const Arguments& arguments, const RunState& run,
                    compare::ComparedFiles& files) {
  const std::int64_t run_start = run.io.console.lines_put();
  WordTable table = take_words(arguments.words);
  // A run whose status says what happened refuses a switch it cannot read, before it
  // writes anything: its answer would be for another range.
  if (table.word_count >= 2 && run.options.tells_status()) {
    Settings unused;
    std::vector<SwitchProblem> problems;
    try {
      problems = read_switches(table, unused);
    } catch (const NumberError&) {
      // Told once the files are open, as ever.
    }
    if (!problems.empty()) {
      run.outcome.trouble = true;
      run.errors.put(problems.front().line);
      run.errors.put_try_help();
      finish(files, run.io.console);
      return;
    }
  }
  if (run.classic()) put_banner(run.io.console);

  if (table.word_count < 2) {
    run.outcome.trouble = true;
    if (run.classic()) {
      put_usage(run.io.console);
      run.outcome.reasons.emplace_back("two file names are needed");
    } else {
      run.errors.put("two file names are needed");
      run.errors.put_try_help();
    }
    finish(files, run.io.console);
    return;
  }
  try {
    compare_files(run, files, table, run_start);
  } catch (const NumberError& error) {
    std::string line = std::string(error.what()) + " in " + error.word();
    if (run.classic()) {
      run.outcome.reasons.push_back(line);
      fatal_report(run, files, error.what(), report::fatal_place::read_switches);
    } else {
      files.close_all();
      run.outcome.trouble = true;
      run.errors.put(line);
    }
    return;
  } catch (const compare::FileError& error) {
    std::string cause = run.io.files.failure_cause();
    std::string line = file_error_line(error, table, cause);
    if (run.classic()) {
      // A fault of the link is told on standard error in any case, below.
      if (cause.empty()) run.outcome.reasons.push_back(line);
      fatal_report(run, files, error.message(), error.place());
    } else {
      files.close_all();
      run.outcome.trouble = true;
    }
    if (!cause.empty()) {
      link_fault(run, line);
    } else if (!run.classic()) {
      run.errors.put(line);
    }
    return;
  }
  finish(files, run.io.console);
}

}  // namespace

RunOutcome run_sequence(const Arguments& arguments, const RunIo& io) {
  RunOutcome outcome;
  device::DescriptorSink standard_error(platform::standard_error);
  device::DescriptorSink standard_output(platform::standard_output);
  // Chosen by pointer: a conditional of the two would read to the checks as a temporary.
  device::OutputSink* listing_output = &standard_output;
  if (io.listing_output != nullptr) listing_output = io.listing_output;
  device::OutputSink& output = *listing_output;
  // Each error line follows what standard output was handed before it.
  report::ErrorLines errors(io.error_output != nullptr ? *io.error_output : standard_error,
                            &output);
  std::optional<report::Listing> listing;
  if (!arguments.options.quiet && arguments.options.format &&
      report::is_listing(*arguments.options.format)) {
    listing.emplace(*arguments.options.format, output);
  }
  RunState run{io, arguments.options, errors, outcome, listing ? &*listing : nullptr, output};
  compare::ComparedFiles files(io.files);
  if (io.reads_beside) files.read_beside();
  try {
    run_to_its_end(arguments, run, files);
  } catch (const device::ReaderGone&) {
    // Whatever the run would still do is for nobody: it ends here, the rest of its output
    // dropped, with the status of what it found so far.
    outcome.reader_gone = true;
    finish(files, io.console);
  }
  return outcome;
}

RunOutcome run_sequence(const std::vector<std::string>& words, const RunIo& io) {
  return run_sequence(Arguments{Options{}, words, ""}, io);
}

}  // namespace run
