#include "run/command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "run/read_number.h"

namespace run {

namespace {

enum class OptionName {
  help,
  version,
  exit_code,
  quiet,
  format,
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
  OptionName option;
  bool takes_value;
  bool value_optional = false;  // a value only after "=", never the next argument
  bool hidden = false;          // not in --help, and never shortened
};

constexpr KnownOption known_options[] = {
    {"help", OptionName::help, false},
    {"version", OptionName::version, false},
    {"exit-code", OptionName::exit_code, false},
    {"quiet", OptionName::quiet, false},
    {"format", OptionName::format, true},
    {"progress", OptionName::progress, false},
    {"no-progress", OptionName::no_progress, false},
    {"map", OptionName::map, true, true},
    {"map-svg", OptionName::map_svg, true},
    {"summary", OptionName::summary, false},
    {"color", OptionName::color, true, true},
    {"context", OptionName::context, true},
    {"rsh", OptionName::rsh, true},
    {"remote-duoscan", OptionName::remote_duoscan, true},
    {"timeout", OptionName::timeout, true},
    {"serve-file", OptionName::serve_file, true, false, true},
};

// The option that name is, or begins, alone; null when none or more than one fit.
const KnownOption* find_option(std::string_view name, bool& ambiguous) {
  ambiguous = false;
  if (name.empty()) return nullptr;
  const KnownOption* found = nullptr;
  for (const KnownOption& known : known_options) {
    if (known.name == name) return &known;
    if (!known.hidden && known.name.starts_with(name)) {
      if (found != nullptr) ambiguous = true;
      found = &known;
    }
  }
  return ambiguous ? nullptr : found;
}

// An argument that begins with "--", taken apart: the name, the option it names and a
// value after "=". Allocates nothing, as the options are also read before any memory is
// sure to be had.
struct OptionWord {
  std::string_view name;
  const KnownOption* known = nullptr;  // null: none, or more than one, fits
  bool ambiguous = false;
  std::optional<std::string_view> value;
};

OptionWord split_option(std::string_view argument) {
  std::string_view body = argument.substr(2);
  std::size_t equals = body.find('=');
  OptionWord word;
  word.name = body.substr(0, equals);
  word.known = find_option(word.name, word.ambiguous);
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
    case OptionName::format:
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
  return read_whole(text.substr(0, x), options.map_columns) &&
         read_whole(text.substr(x + 1), options.map_rows);
}

// Sets an option that takes a value other than --format's.
bool set_valued(Options& options, OptionName option, std::string_view value, std::string& error) {
  switch (option) {
    case OptionName::map:
      options.map = true;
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
      options.rsh = std::string(value);
      return true;
    case OptionName::remote_duoscan:
      if (value.empty()) {
        error = "the remote program's name is empty";
        return false;
      }
      options.remote_program = std::string(value);
      return true;
    case OptionName::timeout: {
      std::int64_t seconds = 0;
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
  const KnownOption& known =
      *std::find_if(std::begin(known_options), std::end(known_options),
                    [option](const KnownOption& k) { return k.option == option; });
  if (known.takes_value && option != OptionName::format)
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

Arguments read_arguments(const std::vector<std::string>& arguments) {
  Arguments result;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || !argument.starts_with("--")) {
      result.words.push_back(argument);
      continue;
    }
    if (argument == "--") {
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
      if (!known->takes_value) {
        result.error = "option '--" + std::string(known->name) + "' takes no value";
        return result;
      }
      value = *word.value;
    } else if (known->takes_value && !known->value_optional) {
      if (i + 1 == arguments.size()) {
        result.error = "option '--" + std::string(known->name) + "' needs a value";
        return result;
      }
      value = arguments[++i];
    }
    if (!set_option(result.options, known->option, value, result.error)) return result;
    if (result.options.help || result.options.version) return result;
  }
  const Options& options = result.options;
  if (options.map && options.format && *options.format != Format::json)
    result.error = "option '--map' goes with --format=json only";
  return result;
}

Options peek_options(int count, const char* const* arguments) {
  Options options;
  for (int i = 0; i < count; ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) continue;
    if (argument == "--") break;
    OptionWord word = split_option(argument);
    const KnownOption* known = word.known;
    if (known == nullptr) break;
    if (known->option == OptionName::format) {
      // Any value: a wrong one ends the run before it starts.
      options.format = Format::plain;
      if (!word.value) ++i;
    } else if (known->takes_value && !known->value_optional) {
      if (!word.value) ++i;
    } else {
      set_flag(options, known->option);
    }
    if (options.help || options.version) break;
  }
  return options;
}

const std::string& WordTable::word(std::int64_t i) const {
  static const std::string none;
  if (i < 1 || i > capacity) return none;
  return words[i - 1];
}

WordTable take_words(const std::vector<std::string>& arguments) {
  WordTable table;
  table.word_count = static_cast<std::int64_t>(arguments.size());
  for (std::int64_t i = 1; i <= table.word_count && i <= WordTable::capacity; ++i) {
    const std::string& argument = arguments[static_cast<std::size_t>(i - 1)];
    std::string& word = table.words[static_cast<std::size_t>(i - 1)];
    if (i <= 2) {
      word = argument;
      continue;
    }
    for (char ch : argument) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 33 && c <= 122) word += ch;
    }
  }
  return table;
}

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

void read_switches(const WordTable& table, Settings& settings) {
  std::int64_t last =
      table.word_count < WordTable::capacity ? table.word_count : WordTable::capacity;
  for (std::int64_t i = 3; i <= last; ++i) {
    const std::string& word = table.word(i);
    std::string switch_code = upper_case(std::string_view(word).substr(0, 2));
    std::string_view value_text = word.size() >= 4 ? std::string_view(word).substr(3) : "";
    std::int64_t value = 0;
    try {
      value = whole_number(read_number(value_text));
    } catch (const NumberError& error) {
      throw NumberError(error.what(), word);
    }
    if (switch_code == "/S") {
      settings.start_offset = value;
    } else if (switch_code == "/E") {
      settings.end_offset = value;
      settings.end_given = true;
    } else if (switch_code == "/P") {
      settings.page_length = value;
    }
  }
}

}  // namespace run
