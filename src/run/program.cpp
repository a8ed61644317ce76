#include "run/program.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compare/remote_files.h"
#include "compare/remote_server.h"
#include "device/console.h"
#include "device/keyboard.h"
#include "device/screen_setup.h"
#include "device/terminal_keyboard.h"
#include "device/writer_thread.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/locale.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/status_line_printer.h"
#include "platform/terminal_session.h"
#include "platform/verify.h"
#include "report/error_lines.h"
#include "report/fatal_places.h"
#include "report/listing.h"
#include "report/status_targets.h"
#include "run/help.h"
#include "run/out_of_memory.h"
#include "run/run.h"

namespace run {

namespace {

// How often polls flush output while keys come from redirected input.
constexpr std::int64_t screen_flush_ms = 5;
constexpr std::int64_t redirected_flush_ms = 50;

// Where the status line of a long scan shows.
enum class StatusPlace { nowhere, last_row, standard_error };

// The screen's last row; or standard error when standard output goes elsewhere and standard
// error is a terminal. The reader of a pipe or socket (less, grep) may show its lines on
// that same terminal, where the line would land among them: there it needs --progress,
// as does a format written to the terminal itself. A terminal that cannot move the cursor
// gets none, nor does a run asked for none.
StatusPlace status_place(const Options& options, bool output_is_terminal) {
  if (options.no_progress || !platform::terminal_takes_control_sequences())
    return StatusPlace::nowhere;
  if (output_is_terminal) return StatusPlace::last_row;
  if (!platform::is_terminal(platform::standard_error)) return StatusPlace::nowhere;
  if (options.progress) return StatusPlace::standard_error;
  // The text map comes after the scan: till then the line may stand where it will go.
  if (options.map_text() && platform::is_terminal(platform::standard_output))
    return StatusPlace::standard_error;
  if (platform::is_terminal(platform::standard_output) ||
      platform::is_stream(platform::standard_output))
    return StatusPlace::nowhere;
  return StatusPlace::standard_error;
}

// An exception that escapes the run is a fault of the program, which no part of the run
// expects and none has a message for.
constexpr std::string_view internal_error = "Internal error";

// Where the lines of a run that shows none of the classic report go, the abort lines
// among them: the text map says itself how its scan ended.
class NoLines final : public device::OutputSink {
 public:
  void write(const char*, std::size_t) override {}
};

// How the other host is reached: --rsh, else $DUOSCAN_RSH, else ssh. Without a terminal to
// ask on, ssh must not wait for a password.
compare::RemoteSettings remote_settings(const Options& options) {
  compare::RemoteSettings settings;
  if (options.rsh) {
    settings.rsh = *options.rsh;
  } else if (const char* rsh = std::getenv("DUOSCAN_RSH"); rsh != nullptr && *rsh != 0) {
    settings.rsh = rsh;
  }
  settings.program = options.remote_program;
  settings.timeout_seconds = options.timeout_seconds;
  settings.batch = !platform::is_terminal(platform::standard_input);
  return settings;
}

// Whether one of the names is standard input: its bytes are the file's, and none of
// them may be taken for a key.
bool names_standard_input(const Arguments& arguments) {
  const std::vector<std::string>& words = arguments.words;
  bool dash_is_input = arguments.options.for_scripts();
  for (std::size_t i = 0; i < words.size() && i < 2; ++i) {
    if (platform::names_standard_input(words[i], dash_is_input)) return true;
  }
  return false;
}

RunOutcome run_with(const Arguments& arguments, platform::TerminalSession& terminal,
                    bool reads_keys, bool input_is_terminal, bool output_is_terminal,
                    StatusPlace status_place) {
  device::DescriptorSink standard_output(platform::standard_output);
  // Redirected output is written beside the run, so that formatting the next block and
  // writing the last one overlap. Not while the keys come from a terminal: there a write
  // that cannot go on holds the run itself, where the terminal's user sees it. Nor onto
  // the terminal of a status line on standard error, whose printer the run's thread owns.
  std::optional<device::WriterThreadSink> beside;
  bool beside_status_line = status_place == StatusPlace::standard_error &&
                            platform::is_terminal(platform::standard_output);
  if (!output_is_terminal && !input_is_terminal && !beside_status_line)
    beside.emplace(standard_output,
                   std::max(device::Console::largest_send, report::Listing::block_size));
  device::OutputSink* redirected = &standard_output;
  if (beside) redirected = &*beside;
  device::OutputSink& redirected_output = *redirected;
  NoLines no_lines;
  device::TerminalSink terminal_output(terminal);
  std::optional<device::ScreenSetup> setup;
  if (output_is_terminal) setup.emplace(terminal);
  device::Console console(setup ? static_cast<device::OutputSink&>(terminal_output)
                          : arguments.options.map_text()
                              ? static_cast<device::OutputSink&>(no_lines)
                              : redirected_output,
                          setup ? &setup->screen() : nullptr);
  auto flush = [&console] { console.flush(); };

  std::unique_ptr<device::Keyboard> keys;
  std::unique_ptr<device::Keyboard> keyboard;
  if (!arguments.options.reads_keys()) {
    keyboard = std::make_unique<device::NoKeys>();
  } else if (!reads_keys) {
    keyboard = std::make_unique<device::NoKeys>(device::NoKeys::Waits::pass);
  } else if (input_is_terminal) {
    keyboard = std::make_unique<device::TerminalKeyboard>(terminal.byte_input(), flush);
  } else {
    keys = std::make_unique<device::RedirectedKeyboard>(platform::standard_input, flush);
    // Polls flush the output now and then, also while the input has keys waiting: a
    // screen must not lag behind the scan, and a reader of redirected output (tail -f, a
    // pipe into less) must see each line within about 100 ms.
    keyboard = std::make_unique<device::FlushingKeyboard>(
        *keys, flush, output_is_terminal ? screen_flush_ms : redirected_flush_ms,
        platform::steady_milliseconds);
  }
  // A file on another host takes the layer that digests both files at their ends.
  std::optional<compare::RemoteFileLayer> remote_files;
  const std::vector<std::string>& words = arguments.words;
  if (words.size() >= 2 && compare::names_remote_file(words[0], words[1]))
    remote_files.emplace(remote_settings(arguments.options));
  RunIo io{
      console, *keyboard,
      remote_files ? static_cast<compare::FileLayer&>(*remote_files) : compare::posix_file_layer(),
      input_is_terminal && output_is_terminal};
  io.listing_output = &redirected_output;
  // The layer of a remote file resolves its blocks on the scan's own thread.
  io.reads_beside = !remote_files;
  std::optional<report::LastRowStatus> last_row;
  std::optional<report::StandardErrorStatus> on_standard_error;
  if (status_place == StatusPlace::last_row) io.status = &last_row.emplace(console, terminal);
  if (status_place == StatusPlace::standard_error) io.status = &on_standard_error.emplace();
  io.status_esc_aborts = input_is_terminal;
  const Options& options = arguments.options;
  io.rows_in_colour =
      options.color == Color::always ||
      (options.color == Color::automatic && platform::is_terminal(platform::standard_output) &&
       platform::terminal_takes_control_sequences() && !platform::colour_refused());
  io.map_on_terminal =
      arguments.options.map_text() && platform::is_terminal(platform::standard_output);
  io.rows_on_terminal =
      options.format == Format::hex && platform::is_terminal(platform::standard_output);
  io.map_glyphs = platform::locale_uses_utf8() && platform::terminal_takes_control_sequences()
                      ? report::MapGlyphs::utf8
                      : report::MapGlyphs::ascii;
  OutOfMemoryReportThrough report_through(io);
  RunOutcome outcome = run_sequence_guarded(arguments, io);
  console.flush();
  if (standard_output.reader_gone()) {
    outcome.reader_gone = true;
  } else if (standard_output.incomplete()) {
    outcome.trouble = true;
  }
  return outcome;
}

// Below the report and after the shell has its terminal back, where the user reads them.
void put_notes(const std::vector<std::string>& notes) {
  device::DescriptorSink standard_error(platform::standard_error);
  report::ErrorLines errors(standard_error);
  for (const std::string& note : notes)
    errors.put(note);
}

// --help, --version or a wrong option: an answer instead of a run, before any file or the
// terminal is touched.
int answer(const Arguments& arguments) {
  if (!arguments.error.empty()) {
    device::DescriptorSink standard_error(platform::standard_error);
    report::ErrorLines errors(standard_error);
    errors.put(arguments.error);
    errors.put_try_help();
    return 2;
  }
  std::string text = arguments.options.help ? help_text() : std::string(version_text());
  int error = platform::write_all(platform::standard_output, text.data(), text.size());
  if (error == 0) return 0;
  // A reader that has gone wanted no more; any other failure is told, as the shell's own
  // tools tell it.
  if (error != EPIPE) {
    device::DescriptorSink standard_error(platform::standard_error);
    report::ErrorLines(standard_error).put("write error: " + std::string(std::strerror(error)));
  }
  return 2;
}

// The run's files were closed as it unwound; the report tells the rest, with the place of
// a failed check (else the run's own).
RunOutcome end_on_fault(const Arguments& arguments, const RunIo& io, std::string_view check_place) {
  RunOutcome outcome;
  outcome.trouble = true;
  try {
    if (arguments.options.for_scripts()) {
      device::DescriptorSink standard_error(platform::standard_error);
      std::string line = "internal error";
      if (!check_place.empty()) line += " in " + std::string(check_place);
      report::ErrorLines(io.error_output != nullptr ? *io.error_output : standard_error).put(line);
    } else {
      put_fatal_report(io, internal_error,
                       check_place.empty() ? report::fatal_place::run_sequence : check_place);
    }
  } catch (const device::ReaderGone&) {
    // Nobody reads the report: the run ends all the same.
  }
  return outcome;
}

}  // namespace

RunOutcome run_sequence_guarded(const Arguments& arguments, const RunIo& io) {
  try {
    return run_sequence(arguments, io);
  } catch (const platform::CheckFailure& failure) {
    return end_on_fault(arguments, io, failure.place());
  } catch (...) {
    return end_on_fault(arguments, io, {});
  }
}

LastReport last_report(const Options& options) {
  if (options.for_scripts()) return {platform::standard_error, "duoscan: internal error\n", 2};
  return {platform::standard_output, "\r\nInternal error in run_program\r\n",
          options.tells_status() ? 2 : 0};
}

int end_every_way(platform::TerminalSession& terminal, const LastReport& last,
                  const std::function<int()>& run) {
  int status = 0;
  try {
    status = run();
  } catch (...) {
    // The console is gone with the run, or never was: the report is written as it stands.
    platform::status_line_printer().write(last.fd, last.text.data(), last.text.size());
    status = last.status;
  }
  terminal.restore();
  return status;
}

int run_program(int argc, char** argv) {
  platform::TerminalSession terminal;
  end_on_out_of_memory(terminal);
  Options peeked = peek_options(argc - 1, argv + 1);
  tell_out_of_memory_as(peeked.for_scripts(), peeked.tells_status() ? 2 : 0);
  platform::fill_closed_standard_descriptors();
  platform::ignore_output_signals();
  Arguments arguments = read_arguments(platform::arguments(argc, argv));
  const Options& options = arguments.options;
  if (!arguments.error.empty() || options.help || options.version) return answer(arguments);
  // Started by another duoscan over a remote shell: it serves the one file, and nothing
  // else, until the link ends.
  if (options.serve_path) {
    return compare::serve_file(*options.serve_path, platform::standard_input,
                               platform::standard_output);
  }
  // The remote shell named in the environment is read only for a remote file; set but
  // empty, it is as if unset (as `DUOSCAN_RSH= duoscan ...` means).
  if (const char* rsh = std::getenv("DUOSCAN_RSH");
      rsh != nullptr && *rsh != 0 && !options.rsh && arguments.words.size() >= 2 &&
      compare::names_remote_file(arguments.words[0], arguments.words[1])) {
    if (std::string fault = compare::command_fault(rsh); !fault.empty()) {
      device::DescriptorSink standard_error(platform::standard_error);
      report::ErrorLines(standard_error).put("DUOSCAN_RSH " + fault);
      return 2;
    }
  }
  // A run for scripts leaves the terminal alone: Ctrl-C ends it like any command.
  // Nor does a run that reads one of its files from standard input take keys from there.
  bool reads_keys = options.reads_keys() && !names_standard_input(arguments);
  bool input_is_terminal = reads_keys && platform::is_terminal(platform::standard_input);
  bool output_is_terminal =
      !options.for_scripts() && platform::is_terminal(platform::standard_output);
  if (!output_is_terminal) platform::enlarge_pipe(platform::standard_output);
  StatusPlace status = status_place(options, output_is_terminal);
  std::vector<std::string> notes;
  int exit_status_code = end_every_way(terminal, last_report(options), [&] {
    // A status line on standard error is erased by the way out too, signals included.
    if (input_is_terminal || output_is_terminal || status == StatusPlace::standard_error) {
      terminal.begin(input_is_terminal ? platform::standard_input : -1,
                     output_is_terminal ? platform::standard_output : -1);
    }
    RunOutcome outcome =
        run_with(arguments, terminal, reads_keys, input_is_terminal, output_is_terminal, status);
    notes = run_notes(outcome);
    // A report on the terminal is read there as it stands; one that went elsewhere has
    // its reasons told beside it.
    if (!output_is_terminal)
      notes.insert(notes.end(), outcome.reasons.begin(), outcome.reasons.end());
    return exit_status(options, outcome);
  });
  put_notes(notes);
  return exit_status_code;
}

}  // namespace run
