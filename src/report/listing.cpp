#include "report/listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "device/text.h"
#include "platform/unsafe_characters.h"
#include "platform/verify.h"
#include "report/counting_digits.h"

namespace report {

namespace {

// Decimal digits of a 64-bit offset; returns the count.
std::size_t put_decimal(std::int64_t n, char* out) {
  return device::unsigned_digits(static_cast<std::uint64_t>(n), out);
}

// The three digits of a byte value without leading zeros.
std::size_t put_byte_decimal(unsigned char v, char* out) {
  char* p = out;
  if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
  if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
  *p++ = static_cast<char>('0' + v % 10);
  return static_cast<std::size_t>(p - out);
}

// The digits of each byte value, with their count in the last of four bytes.
constexpr std::array<std::array<char, 4>, 256> make_byte_digits() {
  std::array<std::array<char, 4>, 256> table{};
  for (int v = 0; v < 256; ++v) {
    char digits[3] = {};
    std::size_t count = 0;
    if (v >= 100) digits[count++] = static_cast<char>('0' + v / 100);
    if (v >= 10) digits[count++] = static_cast<char>('0' + v / 10 % 10);
    digits[count++] = static_cast<char>('0' + v % 10);
    for (std::size_t i = 0; i < 3; ++i)
      table[static_cast<std::size_t>(v)][i] = digits[i];
    table[static_cast<std::size_t>(v)][3] = static_cast<char>(count);
  }
  return table;
}
constexpr std::array<std::array<char, 4>, 256> byte_digits = make_byte_digits();

// As put_byte_decimal, writing four bytes whatever the count.
std::size_t put_byte_digits(unsigned char v, char* out) {
  std::memcpy(out, byte_digits[v].data(), 4);
  return static_cast<std::size_t>(byte_digits[v][3]);
}

// The two upper-case hexadecimal digits of each byte value, the first in the lower byte.
constexpr std::array<std::uint64_t, 256> make_hex_pairs() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v)
    table[v] = static_cast<std::uint64_t>(device::hex_digit(v >> 4)) |
               static_cast<std::uint64_t>(device::hex_digit(v & 15)) << 8;
  return table;
}
constexpr std::array<std::uint64_t, 256> hex_pairs = make_hex_pairs();

// The blanks and the line end of a plain line's last 7 bytes, " x1 x2\n", the first byte
// in the lowest.
constexpr std::uint64_t plain_tail_fixed =
    std::uint64_t{' '} | std::uint64_t{' '} << 24 | std::uint64_t{'\n'} << 48;

// Stores the 8 bytes of a word, the lowest first.
void store_word(char* at, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(at, &word, sizeof word);
}

template <std::size_t size>
std::size_t put_literal(const char (&text)[size], char* out) {
  std::memcpy(out, text, size - 1);
  return size - 1;
}

void append_number(std::int64_t n, std::string& out) {
  char digits[device::number_text_room];
  std::size_t length = device::decimal_text(n, digits);
  // decimal_text gives a sign position; JSON has a minus or nothing.
  if (digits[0] == ' ') {
    out.append(digits + 1, length - 1);
  } else {
    out.append(digits, length);
  }
}

// A length not known (a stream that was not read to its end) is null.
void append_length(std::int64_t length, std::string& out) {
  if (length < 0) {
    out += "null";
  } else {
    append_number(length, out);
  }
}

// A name, and beside it its bytes in hexadecimal when they are not valid UTF-8: a script
// can always open the file the listing names.
void append_name(std::string_view key, std::string_view name, std::string& out) {
  out += '"';
  out += key;
  out += "\":";
  append_json_string(name, out);
  if (is_valid_utf8(name)) return;
  out += ",\"";
  out += key;
  out += "_hex\":\"";
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    out += device::hex_digit(c >> 4);
    out += device::hex_digit(c & 15);
  }
  out += '"';
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = device::utf8_sequence_length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void append_json_string(std::string_view bytes, std::string& out) {
  out += '"';
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) {
      // A byte that is no part of valid UTF-8 as U+FFFD; a character that is unsafe to
      // show escaped too.
      std::size_t length = device::utf8_sequence_length(bytes, i);
      // Its bytes are told apart in the _hex field beside it.
      char32_t shown = length == 0 ? 0xFFFD : device::utf8_code_point(bytes, i, length);
      if (length == 0 || platform::unsafe_to_show(shown)) {
        device::append_unicode_escape(shown, out);
      } else {
        out.append(bytes.data() + i, length);
      }
      i += length == 0 ? 1 : length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (platform::unsafe_to_show(c)) {
          device::append_unicode_escape(c, out);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

Listing::Listing(Format format, device::OutputSink& sink)
    : format_(format), sink_(sink), buffer_(block_size, 0) {
  platform::verify(is_listing(format));
}

std::size_t Listing::plain_line(std::int64_t offset, unsigned char x1, unsigned char x2,
                                char* out) {
  char* p = out;
  p += put_decimal(offset, p);
  *p++ = ' ';
  p += device::hex_text(offset, p);
  p[0] = ' ';
  p[1] = device::hex_digit(x1 >> 4);
  p[2] = device::hex_digit(x1 & 15);
  p[3] = ' ';
  p[4] = device::hex_digit(x2 >> 4);
  p[5] = device::hex_digit(x2 & 15);
  p[6] = '\n';
  return static_cast<std::size_t>(p + 7 - out);
}

std::size_t Listing::json_line(std::int64_t offset, unsigned char x1, unsigned char x2, char* out) {
  char* p = out;
  p += put_literal("{\"offset\":", p);
  p += put_decimal(offset, p);
  p += put_literal(",\"file1\":", p);
  p += put_byte_decimal(x1, p);
  p += put_literal(",\"file2\":", p);
  p += put_byte_decimal(x2, p);
  p += put_literal("}\n", p);
  return static_cast<std::size_t>(p - out);
}

std::size_t Listing::json_line_with_file_offsets(std::int64_t offset, unsigned char x1,
                                                 unsigned char x2) {
  char* out = buffer_.data() + used_;
  // The record without its closing "}\n", then the two offsets.
  char* p = out + json_line(offset, x1, x2, out) - 2;
  p += put_literal(",\"file1_offset\":", p);
  p += put_decimal(offset + skip1_, p);
  p += put_literal(",\"file2_offset\":", p);
  p += put_decimal(offset + skip2_, p);
  p += put_literal("}\n", p);
  return static_cast<std::size_t>(p - out);
}

void Listing::put_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
                      std::int64_t count) {
  if (skips_given_ && format_ == Format::json) {
    for (std::int64_t i = 0; i < count; ++i)
      put_difference(offset + i, x1[i], x2[i]);
    return;
  }
  differences_ += count;
  if (format_ == Format::ranges) {
    if (offset != run_last_ + 1 || run_first_ < 0) start_run(offset);
    run_last_ = offset + count - 1;
    return;
  }
  std::int64_t i = 0;
  while (i < count) {
    std::int64_t end = lines_that_fit(i, count);
    char* p = buffer_.data() + used_;
    while (i < end) {
      // The counters are copies that nothing else can reach, so that they stay in registers
      // while the lines are stored; each stretch ends before their last eight digits carry.
      const CountingDigits<10> decimal_from(offset + i);
      CountingDigits<10> decimal = decimal_from;
      std::int64_t stop = std::min(end, i + decimal.lines_left());
      if (format_ == Format::plain) {
        const CountingDigits<16> hex_from(offset + i);
        CountingDigits<16> hex = hex_from;
        stop = std::min(stop, i + hex.lines_left());
        for (;;) {
          p += decimal.put(p);
          *p++ = ' ';
          p += hex.put(p);
          // " x1 x2\n" and a byte the next line writes over.
          store_word(p, plain_tail_fixed | hex_pairs[x1[i]] << 8 | hex_pairs[x2[i]] << 32);
          p += 7;
          if (++i == stop) break;
          decimal.next();
          hex.next();
        }
      } else {
        for (;;) {
          p += put_literal("{\"offset\":", p);
          p += decimal.put(p);
          p += put_literal(",\"file1\":", p);
          p += put_byte_digits(x1[i], p);
          p += put_literal(",\"file2\":", p);
          p += put_byte_digits(x2[i], p);
          p += put_literal("}\n", p);
          if (++i == stop) break;
          decimal.next();
        }
      }
    }
    used_ = static_cast<std::size_t>(p - buffer_.data());
  }
}

std::int64_t Listing::lines_that_fit(std::int64_t i, std::int64_t count) {
  if (block_size - used_ < line_room) flush();
  return std::min(count, i + static_cast<std::int64_t>((block_size - used_) / line_room));
}

void Listing::start_run(std::int64_t offset) {
  close_run();
  run_first_ = offset;
  run_last_ = offset;
}

void Listing::close_run() {
  if (run_first_ < 0) return;
  if (block_size - used_ < line_room) flush();
  char* p = buffer_.data() + used_;
  char* start = p;
  p += put_decimal(run_first_, p);
  *p++ = ' ';
  p += put_decimal(run_last_, p);
  *p++ = ' ';
  p += put_decimal(run_last_ - run_first_ + 1, p);
  *p++ = '\n';
  used_ += static_cast<std::size_t>(p - start);
  run_first_ = -1;
  run_last_ = -1;
}

void Listing::put_end(const ListingEnd& end) {
  close_run();
  if (format_ == Format::json) {
    std::string line = "{\"summary\":{";
    append_name("file1", end.file1_name, line);
    line += ',';
    append_name("file2", end.file2_name, line);
    line += ",\"file1_length\":";
    append_length(end.file1_length, line);
    line += ",\"file2_length\":";
    append_length(end.file2_length, line);
    if (skips_given_) {
      line += ",\"file1_skip\":";
      append_number(skip1_, line);
      line += ",\"file2_skip\":";
      append_number(skip2_, line);
    }
    line += ",\"start\":";
    append_number(end.start_offset, line);
    line += ",\"end\":";
    append_number(end.end_offset, line);
    line += ",\"differences\":";
    append_number(end.differences >= 0 ? end.differences : differences_, line);
    line += end.complete ? ",\"complete\":true" : ",\"complete\":false";
    if (!end.complete && end.reached >= 0) {
      line += ",\"reached\":";
      append_number(end.reached, line);
    }
    if (!end.error.empty()) {
      line += ",\"error\":";
      append_json_string(end.error, line);
    }
    line += end.more_fields;
    line += "}}\n";
    flush();
    sink_.write(line.data(), line.size());
  }
  flush();
  settle();
}

void Listing::flush() {
  if (used_ == 0) return;
  std::size_t size = used_;
  // Emptied first: a sink that throws (the reader has gone) leaves nothing to send again.
  used_ = 0;
  buffer_.resize(size);
  // Whatever buffer the sink leaves, thrown or not, is a whole block again: the lines are
  // written into it in place.
  struct WholeBlock {
    std::string& buffer;
    ~WholeBlock() { buffer.resize(block_size); }
  } whole{buffer_};
  sink_.hand_over(buffer_);
}

}  // namespace report
