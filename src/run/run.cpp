#include "run/run.h"

#include <string>

#include "compare/range.h"
#include "compare/scan.h"
#include "report/fatal_places.h"
#include "report/pager.h"
#include "run/command_line.h"
#include "run/read_number.h"

namespace run {

namespace {

using report::Console;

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
  console.put_text(file1_name);
  console.put_text("' <vs> '");
  console.put_text(file2_name);
  console.put_line("'");
  console.put_line("");
}

// Both files closed, everything written: the run is over.
void finish(compare::ComparedFiles& files, Console& console) {
  files.close_all();
  console.flush();
}

void fatal_report(const RunIo& io, compare::ComparedFiles& files, std::string_view message,
                  std::string_view place) {
  files.close_all();
  put_fatal_report(io, message, place);
}

// From the opening of the files to the end of the scan. Every way out of it, a refusal,
// an open error, the end of the range, ESC or the end of the input, has written its last
// lines already and ends the run the same way, so the scan's Flow is not passed on.
void compare_files(const RunIo& io, compare::ComparedFiles& files, const WordTable& table,
                   std::int64_t run_start) {
  Console& console = io.console;
  const std::string& file1_name = table.word(1);
  const std::string& file2_name = table.word(2);

  compare::OpenFailure failure = files.open_files(file1_name, file2_name);
  if (failure != compare::OpenFailure::none) {
    compare::put_open_error(console, failure,
                            failure == compare::OpenFailure::file1 ? file1_name : file2_name);
    return;
  }

  // The switches are read only now: with a file that cannot be opened the user learns
  // that, and a switch value too large to hold does not end the run first.
  Settings settings;
  read_switches(table, settings);
  put_page_length_line(console, settings.page_length);
  put_file_name_line(console, file1_name, file2_name);
  // Byte for byte: on a file system that tells a.txt from A.TXT they are two files.
  if (file1_name == file2_name) {
    console.beep();
    console.put_line("ERROR!  YOU MUST SPECIFY TWO >>>DIFFERENT<<< FILES TO COMPARE...");
    return;
  }

  std::int64_t file1_length = files.file_length(1);
  std::int64_t file2_length = files.file_length(2);
  compare::Range range =
      compare::fix_range(settings.start_offset, settings.end_offset, file1_length, file2_length);
  compare::put_range_header(console, range);

  std::int64_t diff_count = 0;
  report::Pager pager(console, io.keyboard, settings.page_length, run_start);
  compare::scan({files, console, io.keyboard, pager, diff_count}, range);
}

}  // namespace

void put_fatal_report(const RunIo& io, std::string_view message, std::string_view place) {
  Console& console = io.console;
  console.put_line_end();
  console.put_unfitted(message);
  console.put_unfitted(" in ");
  console.put_unfitted(place);
  console.put_line_end();
  if (io.interactive) {
    console.put_line_end();
    console.put_unfitted("Hit any key to return to system");
    console.flush();
    io.keyboard.discard_and_wait_any();
    console.put_line_end();
  }
  console.flush();
}

namespace {

// The run itself, for run_sequence.
void run_to_its_end(const std::vector<std::string>& arguments, const RunIo& io,
                    compare::ComparedFiles& files) {
  const std::int64_t run_start = io.console.lines_put();
  put_banner(io.console);

  WordTable table = take_words(arguments);
  if (table.word_count < 2) {
    put_usage(io.console);
    finish(files, io.console);
    return;
  }
  try {
    compare_files(io, files, table, run_start);
  } catch (const NumberError& error) {
    fatal_report(io, files, error.what(), report::fatal_place::read_switches);
    return;
  } catch (const compare::FileError& error) {
    fatal_report(io, files, error.message(), error.place());
    return;
  }
  finish(files, io.console);
}

}  // namespace

void run_sequence(const std::vector<std::string>& arguments, const RunIo& io) {
  compare::ComparedFiles files(io.files);
  try {
    run_to_its_end(arguments, io, files);
  } catch (const report::ReaderGone&) {
    // Whatever the run would still do is for nobody: it ends here, the rest of its output
    // dropped.
    finish(files, io.console);
  }
}

}  // namespace run
