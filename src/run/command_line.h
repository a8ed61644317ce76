// The command line: the command text, its words, and the /S, /E and /P switches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace run {

// The command tail with blanks at its start removed, cut at the first carriage return or
// NUL. Letters keep their case: file names are opened as typed.
std::string command_text(std::string_view command_tail);

struct WordTable {
  static constexpr std::int64_t capacity = 8;
  std::array<std::string, capacity> words;  // words[0] is word 1
  std::int64_t word_count = 1;

  // Word i, counted from 1; empty past the table.
  const std::string& word(std::int64_t i) const;
};

WordTable split_words(std::string_view command_text);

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
