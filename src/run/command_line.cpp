/*
 * Turns the command line into settings in two layers: first the dashed options, then the words
 * left over, where switches such as /S stand from the third word on. One table of options drives
 * name lookup, the handling of values and the help rows. read_arguments goes through the arguments
 * once, hands each option to set_option and stops at the first error or at a request for help or
 * version. peek_options is a lighter pass over the raw arguments that reports no errors. For the
 * words, take_words fills a table that read_switches then reads into Settings.
 */
#include "run/command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "run/read_number.h"

namespace run {

namespace {

// Each name needs a row in known_options, because set_option looks its row up by this value. Rows
// that share a name, as quiet and silent do, must agree on whether they take a value, since
// set_option goes by the first one.
enum class OptionName {
  help,
  version,
  exit_code,
  quiet,
  format,
  bytes,
  ignore_initial,
  progress,
  no_progress,
  map,
  map_svg,
  summary,
  color,
  context,
  rsh,
  remote_duoscan,
  timeout,
  serve_file
};

struct KnownOption {
  std::string_view name;  // without the leading "--"
  char short_name;        // 0: none
  OptionName option;
  std::string_view value_name;  // empty: the option takes no value
  // What it does, for --help; lines after the first begin with '\n'. A row for the same
  // option as the row before is another spelling of it, shown on that option's line.
  std::string_view help;
  bool value_optional = false;  // a value only after "=", never the next argument
  bool hidden = false;          // not in --help, and never shortened

  bool takes_value() const { return !value_name.empty(); }
};

// Every option, in the order --help shows them.
constexpr KnownOption known_options[] = {
    {"exit-code", 0, OptionName::exit_code, "",
     "exit status 0 equal, 1 different, 2 trouble or not known"},
    {"quiet", 'q', OptionName::quiet, "",
     "write nothing, read no keys, stop at the first difference\n(with --format too: no "
     "listing)"},
    {"silent", 's', OptionName::quiet, "", ""},
    {"format", 0, OptionName::format, "FORMAT",
     "list the differences: plain, json or ranges (or hex)"},
    {"bytes", 'n', OptionName::bytes, "LIMIT",
     "compare at most LIMIT bytes, as 100, 0x10, 4kB, 2K, 1M"},
    {"ignore-initial", 'i', OptionName::ignore_initial, "SKIP1[:SKIP2]",
     "skip so many bytes of FILE1 and FILE2"},
    {"progress", 0, OptionName::progress, "",
     "the status line also when standard output is a pipe"},
    {"no-progress", 0, OptionName::no_progress, "", "show no status line on long runs"},
    {"help", 'h', OptionName::help, "", "show this help and exit"},
    {"version", 'V', OptionName::version, "", "show the version and exit"},
    {"map", 0, OptionName::map, "COLSxROWS", "draw where the files differ (COLS by ROWS cells)",
     true},
    {"map-svg", 0, OptionName::map_svg, "FILE", "write the map as an SVG picture to FILE"},
    {"summary", 0, OptionName::summary, "", "tell the totals of the comparison at the end"},
    {"color", 0, OptionName::color, "WHEN",
     "mark differing bytes of --format=hex: auto, always, never", true},
    {"context", 0, OptionName::context, "ROWS",
     "rows of --format=hex around a differing row (default 2)"},
    {"rsh", 0, OptionName::rsh, "COMMAND", "the remote shell for a file named HOST:PATH"},
    {"remote-duoscan", 0, OptionName::remote_duoscan, "PROGRAM",
     "the duoscan to run on the other host (default duoscan)"},
    {"timeout", 0, OptionName::timeout, "SECONDS",
     "how long a silent link is waited for (default 60)"},
    {"serve-file", 0, OptionName::serve_file, "PATH", "", false, true},
};

// The option that name is, or begins, alone; null when none or more than one fit. Two
// spellings of one option that both fit are one.
const KnownOption* find_option(std::string_view name, bool& ambiguous) {
  ambiguous = false;
  // An empty name, as in "--=x", would begin every option; it counts as unknown, not as ambiguous.
  if (name.empty()) return nullptr;
  const KnownOption* found = nullptr;
  for (const KnownOption& known : known_options) {
    // A full match wins over prefixes, so "map" is found although it also begins "map-svg". It is
    // also the only way to reach a hidden option.
    if (known.name == name) return &known;
    if (!known.hidden && known.name.starts_with(name)) {
      // "co" begins both color and context and is ambiguous. "se" fits nothing, as serve-file is
      // hidden.
      if (found != nullptr && found->option != known.option) ambiguous = true;
      if (found == nullptr) found = &known;
    }
  }
  return ambiguous ? nullptr : found;
}

// The switch words, in the order --help shows them; "{}" in the help is the default (that of
// /E is the classic report's only, told apart).
struct KnownSwitch {
  // Must be two characters in upper case: read_switches compares it with the first two characters
  // of the word after raising them.
  std::string_view code;
  std::string_view value_name;
  // The member of Settings that read_switches stores into and switch_help takes the default from.
  std::int64_t Settings::*field;
  std::string_view help;
};

constexpr KnownSwitch known_switches[] = {
    {"/S", "start", &Settings::start_offset, "first offset to compare (default {})"},
    {"/E", "end", &Settings::end_offset, "last offset to compare, inclusive (default: see below)"},
    {"/P", "page", &Settings::page_length,
     "lines per page before a pause, banner and header lines\ncounted too (default none)"},
};

// Case counts here: 'V' is version, while 'v' is no option.
const KnownOption* find_short_option(char name) {
  for (const KnownOption& known : known_options) {
    if (known.short_name == name) return &known;
  }
  return nullptr;
}

// An argument that begins with "--", taken apart: the name, the option it names and a
// value after "=". Allocates nothing, as the options are also read before any memory is
// sure to be had.
struct OptionWord {
  // This and the value are views into the argument, which must outlive the OptionWord.
  std::string_view name;
  const KnownOption* known = nullptr;  // null: none, or more than one, fits
  bool ambiguous = false;
  std::optional<std::string_view> value;
};

OptionWord split_option(std::string_view argument) {
  // The argument must begin with "--"; both callers check that first.
  std::string_view body = argument.substr(2);
  // Only the first '=' divides, so "--rsh=a=b" has the value "a=b". Without one, the whole body is
  // the name.
  std::size_t equals = body.find('=');
  OptionWord word;
  word.name = body.substr(0, equals);
  word.known = find_option(word.name, word.ambiguous);
  // An empty value after "=" still counts as given, so read_arguments refuses "--quiet=" instead
  // of taking it for "--quiet".
  if (equals != std::string_view::npos) word.value = body.substr(equals + 1);
  return word;
}

// Sets an option that takes no value.
void set_flag(Options& options, OptionName option) {
  switch (option) {
    case OptionName::help:
      options.help = true;
      break;
    case OptionName::version:
      options.version = true;
      break;
    case OptionName::exit_code:
      options.exit_code = true;
      break;
    case OptionName::quiet:
      options.quiet = true;
      break;
    // The last of --progress and --no-progress counts.
    case OptionName::progress:
      options.progress = true;
      options.no_progress = false;
      break;
    case OptionName::no_progress:
      options.no_progress = true;
      options.progress = false;
      break;
    case OptionName::map:
      options.map = true;
      break;
    case OptionName::summary:
      options.summary = true;
      break;
    // Options with values change nothing here. --color does arrive from peek_options, because its
    // value is optional.
    case OptionName::format:
    case OptionName::bytes:
    case OptionName::ignore_initial:
    case OptionName::map_svg:
    case OptionName::color:
    case OptionName::context:
    case OptionName::rsh:
    case OptionName::remote_duoscan:
    case OptionName::timeout:
    case OptionName::serve_file:
      break;
  }
}

// "COLSxROWS", each a whole number from 1 to 10000.
bool read_grid_size(std::string_view text, Options& options) {
  auto read_whole = [](std::string_view digits, std::int64_t& value) {
    // Five digits are enough for 10000 and keep the sum below far from overflow. Leading zeros
    // count as digits, so "00064" is read and "000064" is refused.
    if (digits.empty() || digits.size() > 5) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 10000;
  };
  std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  // The split is at the first 'x', so "64x16x2" fails on the 'x' left in the rows. The columns may
  // already be stored when the rows fail; set_valued then reports an error.
  return read_whole(text.substr(0, x), options.map_columns) &&
         read_whole(text.substr(x + 1), options.map_rows);
}

// Sets an option that takes a value other than --format's, -n's and -i's.
bool set_valued(Options& options, OptionName option, std::string_view value, std::string& error) {
  switch (option) {
    case OptionName::map:
      options.map = true;
      // A bare --map leaves the columns and rows as options already holds them.
      if (value.empty()) return true;
      if (read_grid_size(value, options)) return true;
      error = "invalid map size '" + std::string(value) + "' (COLSxROWS, as 64x16)";
      return false;
    case OptionName::map_svg:
      if (value.empty()) {
        error = "option '--map-svg' needs a file name";
        return false;
      }
      options.map_svg = std::string(value);
      return true;
    case OptionName::color:
      // A bare --color arrives with an empty value and means always.
      if (value.empty() || value == "always") {
        options.color = Color::always;
      } else if (value == "auto") {
        options.color = Color::automatic;
      } else if (value == "never") {
        options.color = Color::never;
      } else {
        error = "invalid color '" + std::string(value) + "' (auto, always or never)";
        return false;
      }
      return true;
    case OptionName::context: {
      std::int64_t rows = 0;
      // At most six digits, so rows cannot pass 999999. Digits are added only while the text is
      // still whole, and 0 is accepted.
      bool whole = !value.empty() && value.size() <= 6;
      for (char c : value) {
        whole = whole && c >= '0' && c <= '9';
        if (whole) rows = rows * 10 + (c - '0');
      }
      if (!whole) {
        error = "invalid context '" + std::string(value) + "' (a number of rows)";
        return false;
      }
      options.context = rows;
      return true;
    }
    case OptionName::rsh:
      // A nonempty text from command_fault refuses the command and becomes the end of the error
      // message.
      if (std::string fault = compare::command_fault(value); !fault.empty()) {
        error = "option '--rsh' " + fault;
        return false;
      }
      options.rsh = std::string(value);
      return true;
    case OptionName::remote_duoscan:
      if (value.empty()) {
        error = "option '--remote-duoscan' needs a program name";
        return false;
      }
      options.remote_program = std::string(value);
      return true;
    case OptionName::timeout: {
      std::int64_t seconds = 0;
      // At most seven digits, up to 9999999. Unlike for --context, 0 is refused below.
      bool whole = !value.empty() && value.size() <= 7;
      for (char c : value) {
        whole = whole && c >= '0' && c <= '9';
        if (whole) seconds = seconds * 10 + (c - '0');
      }
      if (!whole || seconds < 1) {
        error = "invalid timeout '" + std::string(value) + "' (whole seconds, 1 or more)";
        return false;
      }
      options.timeout_seconds = seconds;
      return true;
    }
    case OptionName::serve_file:
      options.serve_path = std::string(value);
      return true;
    default:
      return true;
  }
}

// Sets the option; false, with the error, when its value is not one it takes.
bool set_option(Options& options, OptionName option, std::string_view value, std::string& error) {
  if (option == OptionName::bytes) {
    std::optional<std::int64_t> limit = read_byte_count(value);
    if (!limit) {
      error = "invalid --bytes value '" + std::string(value) + "'";
      return false;
    }
    options.bytes = *limit;
    return true;
  }
  if (option == OptionName::ignore_initial) {
    std::size_t colon = value.find(':');
    std::optional<std::int64_t> skip1 = read_byte_count(value.substr(0, colon));
    // One number counts for both files: "16" skips 16 bytes in each, "16:0" only in the first.
    // With a colon both sides must be numbers, so ":5" is an error.
    std::optional<std::int64_t> skip2 =
        colon == std::string_view::npos ? skip1 : read_byte_count(value.substr(colon + 1));
    if (!skip1 || !skip2) {
      error = "invalid --ignore-initial value '" + std::string(value) + "'";
      return false;
    }
    // Stored only once both parts have been read, so a bad value leaves the earlier skips alone.
    // skips_given lets a given 0 be told from no skip at all.
    options.skip1 = *skip1;
    options.skip2 = *skip2;
    options.skips_given = true;
    return true;
  }
  const KnownOption& known =
      *std::find_if(std::begin(known_options), std::end(known_options),
                    [option](const KnownOption& k) { return k.option == option; });
  // --format takes a value too, but is kept out of set_valued and read at the end of this
  // function.
  if (known.takes_value() && option != OptionName::format)
    return set_valued(options, option, value, error);
  if (option != OptionName::format) {
    set_flag(options, option);
    return true;
  }
  if (value == "plain") {
    options.format = Format::plain;
  } else if (value == "json") {
    options.format = Format::json;
  } else if (value == "ranges") {
    options.format = Format::ranges;
  } else if (value == "hex") {
    options.format = Format::hex;
  } else {
    error = "invalid format '" + std::string(value) + "'";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// A word of short options, "-sn" or "-n100": each letter an option; one that takes a value
// takes the rest of the word, or else the next argument. Returns false with the error.
bool read_short_options(const std::vector<std::string>& arguments, std::size_t& i,
                        Arguments& result) {
  std::string_view letters = std::string_view(arguments[i]).substr(1);
  for (std::size_t at = 0; at < letters.size(); ++at) {
    const KnownOption* known = find_short_option(letters[at]);
    if (known == nullptr) {
      result.error = "invalid option -- '" + std::string(1, letters[at]) + "'";
      return false;
    }
    std::string_view value;
    if (known->takes_value()) {
      // In "-n100" the value is "100", and in "-nq" it is "q", not the option -q. Only when the
      // letter ends the word, as in "-qn 100", is the next argument used.
      if (at + 1 < letters.size()) {
        value = letters.substr(at + 1);
      } else if (i + 1 < arguments.size()) {
        // Moves the caller's index as well, so read_arguments does not meet the value again as a
        // word.
        value = arguments[++i];
      } else {
        result.error = "option requires an argument -- '" + std::string(1, letters[at]) + "'";
        return false;
      }
      // The value has used up the rest of the word, so the loop over the letters must end.
      at = letters.size();
    }
    if (!set_option(result.options, known->option, value, result.error)) return false;
    // Later letters are not looked at, so "-hz" asks for help and gives no error for 'z'.
    if (result.options.help || result.options.version) return true;
  }
  return true;
}

bool is_short_options(std::string_view argument) {
  // A lone "-" is not an option and stays a word; "--" and long options are left to the caller.
  return argument.size() > 1 && argument[0] == '-' && argument[1] != '-';
}

}  // namespace

Arguments read_arguments(const std::vector<std::string>& arguments) {
  Arguments result;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_ended && is_short_options(argument)) {
      if (!read_short_options(arguments, i, result)) return result;
      // Returning here also passes over the checks of option pairs at the end.
      if (result.options.help || result.options.version) return result;
      continue;
    }
    if (options_ended || !argument.starts_with("--")) {
      result.words.push_back(argument);
      continue;
    }
    if (argument == "--") {
      // From here on everything is a word, even what begins with a dash.
      options_ended = true;
      continue;
    }
    OptionWord word = split_option(argument);
    const KnownOption* known = word.known;
    if (known == nullptr) {
      result.error = word.ambiguous ? "option '--" + std::string(word.name) + "' is ambiguous"
                                    : "unknown option '" + argument + "'";
      return result;
    }
    std::string_view value;
    if (word.value) {
      if (!known->takes_value()) {
        result.error = "option '--" + std::string(known->name) + "' takes no value";
        return result;
      }
      value = *word.value;
    } else if (known->takes_value() && !known->value_optional) {
      if (i + 1 == arguments.size()) {
        result.error = "option '--" + std::string(known->name) + "' needs a value";
        return result;
      }
      value = arguments[++i];
    }
    if (!set_option(result.options, known->option, value, result.error)) return result;
    if (result.options.help || result.options.version) return result;
  }
  // Pairs are checked after all arguments are read, so their order does not matter. If both checks
  // fail, the second message replaces the first.
  const Options& options = result.options;
  if (options.map && options.format && *options.format != Format::json)
    result.error = "option '--map' goes with --format=json only";
  // A picture of the whole range from a run that stops at the first difference: either
  // the file or the early answer would not be what was asked.
  if (options.quiet && !options.map_svg.empty())
    result.error =
        "option '--map-svg' does not go with --quiet, which stops at the first "
        "difference";
  return result;
}

// Keeps only the flags and whether a format was given. It has to step over the same value
// arguments as read_arguments; otherwise the "-q" in "--rsh -q" would be taken for an option. At
// an unknown option it stops with what it has found so far.
Options peek_options(int count, const char* const* arguments) {
  Options options;
  for (int i = 0; i < count; ++i) {
    std::string_view argument = arguments[i];
    if (is_short_options(argument)) {
      for (std::size_t at = 1; at < argument.size(); ++at) {
        const KnownOption* known = find_short_option(argument[at]);
        if (known == nullptr) return options;
        if (known->takes_value()) {
          // The value is the rest of the word or the next argument; its errors come later.
          if (at + 1 == argument.size()) ++i;
          // The rest of the word is the value, so its letters must not be read as options.
          break;
        }
        set_flag(options, known->option);
        if (options.help || options.version) return options;
      }
      continue;
    }
    if (!argument.starts_with("--")) continue;
    if (argument == "--") break;
    OptionWord word = split_option(argument);
    const KnownOption* known = word.known;
    if (known == nullptr) break;
    if (known->option == OptionName::format) {
      // Any value: a wrong one ends the run before it starts.
      options.format = Format::plain;
      if (!word.value) ++i;
    } else if (known->takes_value() && !known->value_optional) {
      if (!word.value) ++i;
    } else {
      // Options with an optional value come here too, and the value is not looked at: "--map=3"
      // sets map, and its wrong size is left for read_arguments to report.
      set_flag(options, known->option);
    }
    if (options.help || options.version) break;
  }
  return options;
}

// Reads leading blanks, a '+', a number and a size suffix. Gives nothing for text without digits,
// for a negative number, for a suffix it does not know, or for a result above the largest int64_t.
std::optional<std::int64_t> read_byte_count(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
    ++at;
  if (at < text.size() && text[at] == '+') ++at;
  int base = 10;
  if (text.substr(at).starts_with("0x") || text.substr(at).starts_with("0X")) {
    base = 16;
    // A number may stand in three bases: "0x10" is 16, "010" is 8 and "10" is 10. A zero before 8
    // or 9 does not make it octal, so "08" is 8, but "019" is octal 1 with a stray "9" and is
    // refused.
    at += 2;
  } else if (text.substr(at).starts_with("0") && at + 1 < text.size() && text[at + 1] >= '0' &&
             text[at + 1] <= '7') {
    base = 8;
    ++at;
  }
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t value = 0;
  std::size_t digits_from = at;
  for (; at < text.size(); ++at) {
    char c = text[at];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    // The first character that is no digit of the base begins the suffix. So "1E" is one with the
    // suffix E, while in "0x1E" the E is a digit and the value is 30.
    if (digit >= base) break;
    // Tested before multiplying, so value * base + digit cannot pass the largest int64_t.
    if (value > (largest - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
      return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  // Catches an empty text and a bare "0x".
  if (at == digits_from) return std::nullopt;
  std::string_view suffix = text.substr(at);
  if (suffix.empty()) return static_cast<std::int64_t>(value);
  // cmp's suffixes: K k M G T P E are powers of 1024; with "B" after them powers of 1000,
  // with "iB" of 1024 again.
  constexpr std::string_view powers = "KMGTPE";
  // Only 'k' may be lower case; "1m" is refused.
  char letter = suffix[0] == 'k' ? 'K' : suffix[0];
  std::size_t power = powers.find(letter);
  if (power == std::string_view::npos) return std::nullopt;
  std::string_view rest = suffix.substr(1);
  std::uint64_t unit = 1024;
  if (rest == "B") {
    unit = 1000;
  } else if (!rest.empty() && rest != "iB") {
    return std::nullopt;
  }
  // K is at index 0, so the loop runs once more than the index: "2M" multiplies by 1024 twice and
  // gives 2097152, while "4kB" multiplies by 1000 once and gives 4000.
  for (std::size_t i = 0; i <= power; ++i) {
    if (value > largest / unit) return std::nullopt;
    value *= unit;
  }
  return static_cast<std::int64_t>(value);
}

std::vector<OptionHelp> option_help() {
  std::vector<OptionHelp> rows;
  const KnownOption* before = nullptr;
  for (const KnownOption& known : known_options) {
    if (known.hidden) continue;
    // Only the row just before is compared, so spellings of one option must stay next to each
    // other in the table. quiet and silent share one row, with "-q, -s" and "--quiet, --silent".
    bool another_spelling = before != nullptr && before->option == known.option;
    before = &known;
    if (!another_spelling) {
      rows.emplace_back();
      rows.back().help = known.help;
    }
    OptionHelp& row = rows.back();
    if (known.short_name != 0) {
      if (!row.short_names.empty()) row.short_names += ", ";
      row.short_names += '-';
      row.short_names += known.short_name;
    }
    if (!row.names.empty()) row.names += ", ";
    row.names += "--";
    row.names += known.name;
    if (known.takes_value()) {
      // Gives "--map[=COLSxROWS]" for an optional value and "--format=FORMAT" for a required one.
      row.names += known.value_optional ? "[=" : "=";
      row.names += known.value_name;
      if (known.value_optional) row.names += ']';
    }
  }
  return rows;
}

// Counts from 1. Any other index gives one shared empty string, static so that the returned
// reference stays valid.
const std::string& WordTable::word(std::int64_t i) const {
  static const std::string none;
  if (i < 1 || i > capacity) return none;
  return words[i - 1];
}

WordTable take_words(const std::vector<std::string>& arguments) {
  WordTable table;
  // Counts all the arguments, even those beyond the capacity, whose text is not kept. Readers of
  // the table must therefore limit themselves to the capacity.
  table.word_count = static_cast<std::int64_t>(arguments.size());
  for (std::int64_t i = 1; i <= table.word_count && i <= WordTable::capacity; ++i) {
    const std::string& argument = arguments[static_cast<std::size_t>(i - 1)];
    std::string& word = table.words[static_cast<std::size_t>(i - 1)];
    // The first two words are kept exactly as given, blanks included.
    if (i <= 2) {
      word = argument;
      continue;
    }
    for (char ch : argument) {
      unsigned char c = static_cast<unsigned char>(ch);
      // Later words lose blanks, control characters and everything above 'z', so "/S: 10" becomes
      // "/S:10".
      if (c >= 33 && c <= 122) word += ch;
    }
  }
  return table;
}

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    // Changes only the letters a to z, whatever the locale.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

std::vector<SwitchProblem> read_switches(const WordTable& table, Settings& settings) {
  std::vector<SwitchProblem> problems;
  std::int64_t last =
      table.word_count < WordTable::capacity ? table.word_count : WordTable::capacity;
  // The first two words are never read as switches.
  for (std::int64_t i = 3; i <= last; ++i) {
    const std::string& word = table.word(i);
    std::string switch_code = upper_case(std::string_view(word).substr(0, 2));
    // The third character is skipped whatever it is, so "/S:100" gives "100". A word of three
    // characters or fewer has an empty value.
    std::string_view value_text = word.size() >= 4 ? std::string_view(word).substr(3) : "";
    const KnownSwitch* known = nullptr;
    for (const KnownSwitch& candidate : known_switches) {
      if (candidate.code == switch_code) known = &candidate;
    }
    // Each value is read, whatever its code; what cannot be read as written is told.
    if (known == nullptr) {
      problems.push_back({word, "'" + word + "': not a switch", "ignored"});
    } else if (value_text.empty()) {
      problems.push_back({word, "'" + word + "' has no value", "read as 0"});
    } else if (!is_number_text(value_text)) {
      problems.push_back({word, "'" + word + "': not a number", ""});
    }
    std::int64_t value = 0;
    try {
      value = whole_number(read_number(value_text));
    } catch (const NumberError& error) {
      // Thrown again with the word added, so that the handler can tell which argument failed. This
      // ends the reading, even if the word was no known switch.
      throw NumberError(error.what(), word);
    }
    // Only the "not a number" entry is left with an empty read_as, and it is completed here with
    // the value really used. An equal word earlier in the list already has its text and is not
    // touched.
    if (!problems.empty() && problems.back().word == word && problems.back().read_as.empty())
      problems.back().read_as = "read as " + std::to_string(value);
    if (known == nullptr) continue;
    // A switch given twice keeps its last value.
    settings.*known->field = value;
    // Set whatever the value is, so an end equal to the default can be told from none given.
    if (known->field == &Settings::end_offset) settings.end_given = true;
  }
  return problems;
}

std::vector<OptionHelp> switch_help() {
  // The defaults shown come from a fresh Settings, so the help follows any change to them.
  const Settings defaults;
  std::vector<OptionHelp> rows;
  for (const KnownSwitch& known : known_switches) {
    OptionHelp row;
    row.names = std::string(known.code) + ":" + std::string(known.value_name);
    row.help = known.help;
    std::size_t mark = row.help.find("{}");
    // A help text without "{}", as that of /E, stays as it is.
    if (mark != std::string::npos) row.help.replace(mark, 2, std::to_string(defaults.*known.field));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace run
