// The number reader of the switch values: decimal numbers with point and exponent, "&H"
// and "&O" based numbers, and the type marks # ! % &.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace run {

// A value that cannot be read or held: "Overflow" or "Type mismatch".
class NumberError : public std::runtime_error {
 public:
  // word: the switch word whose value it is, when known.
  explicit NumberError(const std::string& message, std::string word = {})
      : std::runtime_error(message), word_(std::move(word)) {}
  const std::string& word() const { return word_; }

 private:
  std::string word_;
};

// The number written at the start of text, 0 when there is none; what follows it is ignored.
double read_number(std::string_view text);

// Whether text is a number and nothing else, as read_number reads it (a value too large to
// hold is a number still).
bool is_number_text(std::string_view text);

// The nearest whole number, halves to even. Beyond the 64-bit range: NumberError "Overflow".
std::int64_t whole_number(double value);

}  // namespace run
