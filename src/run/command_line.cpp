#include "run/command_line.h"

#include "run/read_number.h"

namespace run {

std::string command_text(std::string_view command_tail) {
  std::size_t start = command_tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view text = command_tail.substr(start);
  std::size_t end = text.find_first_of(std::string_view("\r\0", 2));
  return std::string(text.substr(0, end));
}

const std::string& WordTable::word(std::int64_t i) const {
  static const std::string none;
  if (i < 1 || i > capacity) return none;
  return words[i - 1];
}

WordTable split_words(std::string_view command_text) {
  WordTable table;
  unsigned char prev_char = ' ';
  for (char ch : command_text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 33 && c <= 122) {
      if (table.word_count <= WordTable::capacity) table.words[table.word_count - 1] += ch;
    } else if (c == ' ') {
      if (prev_char != ' ') ++table.word_count;
    }
    prev_char = c;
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
