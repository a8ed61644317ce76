// The command line: its words, the two file names and the /S, /E and /P switches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace run {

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

struct Settings {
  std::int64_t start_offset = 0;
  std::int64_t end_offset = 100000000;
  std::int64_t page_length = 0;
};

// Reads words 3 to word_count (those the table holds) as switches into settings.
// A value that cannot be read or held throws NumberError.
void read_switches(const WordTable& table, Settings& settings);

}  // namespace run
