#include "run/command_line.h"

#include "run/read_number.h"

namespace run {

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
    std::int64_t value = whole_number(read_number(value_text));
    if (switch_code == "/S") {
      settings.start_offset = value;
    } else if (switch_code == "/E") {
      settings.end_offset = value;
    } else if (switch_code == "/P") {
      settings.page_length = value;
    }
  }
}

}  // namespace run
