// The command line: the options ("--" arguments), its words, the two file names and
// the /S, /E and /P switches.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/remote_name.h"
#include "report/format.h"

namespace run {

using report::Format;

// When the side-by-side rows mark the differing bytes in colour.
enum class Color { automatic, always, never };

struct Options {
  bool help = false;
  bool version = false;
  bool exit_code = false;
  bool quiet = false;
  // The status line also where standard output is a pipe or socket (whose reader may
  // show its lines on the same terminal), or nowhere.
  bool progress = false;
  bool no_progress = false;
  // What --format asks for; none: the classic report.
  std::optional<Format> format;
  // The difference map instead of a listing (the classic report, or the JSON lines of
  // each difference), with its grid's size; 0: the terminal's, or the fixed size.
  bool map = false;
  std::int64_t map_columns = 0;
  std::int64_t map_rows = 0;
  std::string map_svg;  // the file the map's picture is written to; empty: none
  bool summary = false;
  Color color = Color::automatic;
  std::int64_t context = 2;  // rows of the side-by-side view around each difference
  // A file on another host: the remote shell (--rsh; unset: $DUOSCAN_RSH, else ssh), the
  // program there, and how long a silent link is waited for.
  std::optional<std::string> rsh;
  std::string remote_program = "duoscan";
  std::int64_t timeout_seconds = compare::RemoteSettings::default_timeout_seconds;
  // The hidden option of the duoscan that another one starts to serve it this file.
  std::optional<std::string> serve_path;
  // -n: at most this many bytes are compared; -1: no limit.
  std::int64_t bytes = -1;
  // -i: the bytes left out at the front of each file.
  std::int64_t skip1 = 0;
  std::int64_t skip2 = 0;
  bool skips_given = false;

  // Nothing of the classic report is written; errors are lines on standard error.
  bool for_scripts() const { return quiet || format.has_value() || map; }
  // The map in text, drawn for a reader: ESC ends its scan, as in the classic report.
  bool map_text() const { return map && !quiet && !format; }
  // Keys are read (from the terminal, or from redirected standard input).
  bool reads_keys() const { return !for_scripts() || map_text(); }
  // The exit status says what happened instead of being 0 on every way out.
  bool tells_status() const { return exit_code || for_scripts(); }
};

// The arguments after the program name, the options taken out of them.
struct Arguments {
  Options options;
  // The arguments that are not options, in their order: the names and the switch words.
  std::vector<std::string> words;
  // Not empty when an option is unknown or its value is wrong: the line that says so,
  // without the program's name.
  std::string error;
};

// An argument that begins with "--" is an option wherever it stands, up to a lone "--",
// which is dropped: every argument after it is a word. An option may be shortened to any
// beginning that fits it alone; a value follows after "=" or as the next argument. An
// argument that begins with one "-" (not "-" alone) holds short options, grouped as in
// "-sn 100" or "-n100". A name that begins with "-" follows "--", or is written ./-name.
// Options are read left to right and the first of --help, --version and an error decides:
// what comes after it is not looked at.
Arguments read_arguments(const std::vector<std::string>& arguments);

// The options by the same rules, without allocating and without telling errors: what a
// failed allocation needs to know before the arguments could be read.
Options peek_options(int count, const char* const* arguments);

// A LIMIT or SKIP as cmp reads it: decimal, 0x hexadecimal or 0 octal, then a suffix kB
// (1000), K, k or KiB (1024), MB, M, MiB and so on up to E; none when it is not one, or
// beyond the 64-bit range.
std::optional<std::int64_t> read_byte_count(std::string_view text);

// One line of --help: what is written, the other spellings, and what it does (each
// later line after a '\n').
struct OptionHelp {
  std::string short_names;  // "-q, -s"; empty: none
  std::string names;        // "--quiet, --silent", "--map[=COLSxROWS]", "/S:start"
  std::string help;
};
// The options, from the table that reads them.
std::vector<OptionHelp> option_help();
// The switches, their defaults in their help.
std::vector<OptionHelp> switch_help();

struct WordTable {
  static constexpr std::int64_t capacity = 8;
  std::array<std::string, capacity> words;  // words[0] is word 1
  std::int64_t word_count = 0;              // the words given, those past the table too

  // Word i, counted from 1; empty past the table.
  const std::string& word(std::int64_t i) const;
};

// One word per argument. Words 1 and 2, the file names, are the arguments exactly as
// given, every byte and its case kept. Each later argument is one switch word of the
// codes 33 to 122 it holds, the others dropped; words past the table are counted only.
WordTable take_words(const std::vector<std::string>& arguments);

std::string upper_case(std::string_view text);

// A switch word that cannot be read as it stands: the word, the line that says what is
// wrong with it, and what the classic report reads it as.
struct SwitchProblem {
  std::string word;
  std::string line;
  std::string read_as;
};

struct Settings {
  static constexpr std::int64_t default_end_offset = 100000000;
  // No end but the files': the largest offset.
  static constexpr std::int64_t no_end = std::numeric_limits<std::int64_t>::max();

  std::int64_t start_offset = 0;
  std::int64_t end_offset = default_end_offset;
  std::int64_t page_length = 0;
  bool end_given = false;  // an /E word set end_offset
};

// Reads words 3 to word_count (those the table holds) as switches into settings, each as
// the classic report always read it; returns the words that are no switch, have no value
// or whose value is not a number, in their order, read all the same. A value that cannot
// be held throws NumberError.
std::vector<SwitchProblem> read_switches(const WordTable& table, Settings& settings);

}  // namespace run
