// Any command tail: the words hold only the characters a name may hold, no more than the
// table's capacity are kept, and the switches either read or fail with one of the two
// messages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/command_line.h"
#include "run/read_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view tail(reinterpret_cast<const char*>(data), size);
  std::string text = run::command_text(tail);
  if (text.size() > tail.size() || text.find('\r') != std::string::npos ||
      text.find('\0') != std::string::npos) {
    std::abort();
  }
  run::WordTable table = run::split_words(text);
  if (table.word_count < 1) std::abort();
  for (const std::string& word : table.words) {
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
