#include "run/read_number.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace run {

namespace {

constexpr int significant_digits = 18;

[[noreturn]] void type_mismatch() {
  throw NumberError("Type mismatch");
}
[[noreturn]] void overflow() {
  throw NumberError("Overflow");
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool at_end() const { return pos_ >= text_.size(); }
  void skip() { ++pos_; }
  std::size_t position() const { return pos_; }
  // Whether a digit of the number has been read.
  bool any_digit = false;
  // Consumes the next character when it is a or b.
  bool consume_one_of(char a, char b) {
    if (at_end() || (peek() != a && peek() != b)) return false;
    ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Consumes a '-' or a '+' where one stands; true for '-'.
bool read_sign(Reader& in) {
  if (in.consume_one_of('-', '-')) return true;
  in.consume_one_of('+', '+');
  return false;
}

int digit_value(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// The marks after a number: % and & ask for a plain whole number in 16 or 32 bits.
void check_type_mark(Reader& in, bool plain_whole_number, double value) {
  char mark = in.peek();
  if (in.at_end() || (mark != '%' && mark != '&')) return;
  double low = mark == '%' ? -32768.0 : -2147483648.0;
  double high = mark == '%' ? 32767.0 : 2147483647.0;
  if (!plain_whole_number || value < low || value > high) type_mismatch();
}

double read_based(Reader& in) {
  in.skip();  // '&'
  int base = 8;
  if (in.consume_one_of('H', 'h')) {
    base = 16;
  } else {
    in.consume_one_of('O', 'o');
  }
  bool negative = read_sign(in);
  std::uint64_t digits = 0;
  bool any_digit = false;
  for (int d; (d = digit_value(in.peek(), base)) >= 0; in.skip()) {
    digits = digits * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (digits > 0xFFFFFFFFu) overflow();
    any_digit = true;
    in.any_digit = true;
  }
  std::uint32_t pattern = static_cast<std::uint32_t>(digits);
  if (negative) pattern = 0u - pattern;
  double value = 0;
  if (any_digit) {
    bool long_mark = !in.at_end() && in.peek() == '&';
    if ((pattern >> 16) == 0 && !long_mark) {
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern));
    } else {
      value = static_cast<std::int32_t>(pattern);
    }
  }
  check_type_mark(in, any_digit, value);
  return value;
}

double read_decimal(Reader& in) {
  bool negative = read_sign(in);
  std::uint64_t mantissa = 0;
  int used_digits = 0;
  std::int64_t exponent = 0;
  bool any_digit = false;
  bool point = false;
  for (;; in.skip()) {
    char c = in.peek();
    if (c == '.' && !point && !in.at_end()) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9' || in.at_end()) break;
    any_digit = true;
    in.any_digit = true;
    if (mantissa == 0 && c == '0') {
      if (point) --exponent;
    } else if (used_digits < significant_digits) {
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      ++used_digits;
      if (point) --exponent;
    } else if (!point) {
      ++exponent;  // a digit past the 18th counts as a zero
    }
  }
  bool exponent_letter = in.consume_one_of('E', 'e') || in.consume_one_of('D', 'd');
  if (exponent_letter) {
    bool negative_exponent = read_sign(in);
    std::int64_t written = 0;
    for (; !in.at_end() && in.peek() >= '0' && in.peek() <= '9'; in.skip()) {
      // Far past any double's range: more digits cannot change the outcome.
      if (written < 100000000) written = written * 10 + (in.peek() - '0');
    }
    exponent += negative_exponent ? -written : written;
  }
  double value = 0;
  if (mantissa != 0) {
    std::string digits = std::to_string(mantissa) + "e" + std::to_string(exponent);
    errno = 0;
    value = std::strtod(digits.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) overflow();
    if (negative) value = -value;
  }
  check_type_mark(in, any_digit && !point && !exponent_letter, value);
  return value;
}

}  // namespace

namespace {

double read_number_with(Reader& in) {
  if (!in.at_end() && in.peek() == '&') return read_based(in);
  return read_decimal(in);
}

}  // namespace

double read_number(std::string_view text) {
  Reader in(text);
  return read_number_with(in);
}

bool is_number_text(std::string_view text) {
  Reader in(text);
  try {
    read_number_with(in);
  } catch (const NumberError&) {
    // Written as a number, only too large or of the wrong type for its mark.
    return true;
  }
  std::size_t used = in.position();
  // The type mark is read only as a test; it belongs to the number.
  if (used < text.size() && std::string_view("#!%&").find(text[used]) != std::string_view::npos)
    ++used;
  return in.any_digit && used == text.size();
}

std::int64_t whole_number(double value) {
  double nearest = std::nearbyint(value);
  // 2^63 is exactly representable; every double below it in magnitude fits.
  if (!(nearest < 9223372036854775808.0 && nearest >= -9223372036854775808.0)) overflow();
  return static_cast<std::int64_t>(nearest);
}

}  // namespace run
