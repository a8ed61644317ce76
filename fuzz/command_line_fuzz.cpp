// Any argument list (the input cut at NUL bytes, which no argument can hold): the options
// come out of it leaving the other arguments in their order, a wrong one is told in one of
// four ways, and the options a failed allocation peeks at are those read; the names
// come through as given, the switch words hold only the codes 33 to 122, no more than
// the table's capacity are kept, and the switches either read or fail with one of the
// two messages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.h"
#include "run/read_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    arguments.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  run::Arguments read = run::read_arguments(arguments);
  if (!read.error.empty()) {
    const std::string& error = read.error;
    // An option that is not known, one with a value missing or not taken, or a value that
    // is not one the option takes; a short option not known, or with its value missing.
    if (error.rfind("unknown option '--", 0) != 0 && error.rfind("option '--", 0) != 0 &&
        error.rfind("invalid ", 0) != 0 && error.rfind("option requires an argument -- '", 0) != 0)
      std::abort();
  } else {
    // The words are the arguments less the options, in their order.
    std::size_t next = 0;
    for (const std::string& word : read.words) {
      while (next < arguments.size() && arguments[next] != word)
        ++next;
      if (next == arguments.size()) std::abort();
      ++next;
    }
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments)
      pointers.push_back(argument.c_str());
    run::Options peeked = run::peek_options(static_cast<int>(pointers.size()), pointers.data());
    if (peeked.for_scripts() != read.options.for_scripts() ||
        peeked.tells_status() != read.options.tells_status())
      std::abort();
  }

  run::WordTable table = run::take_words(arguments);
  if (table.word_count != static_cast<std::int64_t>(arguments.size())) std::abort();
  for (std::int64_t i = 1; i <= table.word_count && i <= run::WordTable::capacity; ++i) {
    const std::string& word = table.word(i);
    if (i <= 2) {
      if (word != arguments[static_cast<std::size_t>(i - 1)]) std::abort();
      continue;
    }
    for (char c : word) {
      if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 122) std::abort();
    }
  }
  if (!table.word(0).empty() || !table.word(run::WordTable::capacity + 1).empty()) std::abort();
  run::Settings settings;
  try {
    run::read_switches(table, settings);
  } catch (const run::NumberError& error) {
    std::string message = error.what();
    if (message != "Overflow" && message != "Type mismatch") std::abort();
  }
  return 0;
}
