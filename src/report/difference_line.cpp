#include "report/difference_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "device/text.h"
#include "platform/verify.h"
#include "report/counting_digits.h"

namespace report {

namespace {

// The control codes a text screen acts on instead of showing a glyph: the bell, the tab,
// the line and page codes and the four cursor moves. The character field shows a blank
// for them.
constexpr bool acted_on(unsigned char code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

// The three fixed-width fields of a byte value, made once for all 256 values.
struct ByteFields {
  char decimal[3];
  char hex[2];
  char character;
};

constexpr std::array<ByteFields, 256> make_byte_fields() {
  std::array<ByteFields, 256> table{};
  for (int v = 0; v < 256; ++v) {
    ByteFields& f = table[v];
    f.decimal[0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
    f.decimal[1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
    f.decimal[2] = static_cast<char>('0' + v % 10);
    f.hex[0] = v >= 16 ? device::hex_digit(static_cast<unsigned>(v / 16)) : ' ';
    f.hex[1] = device::hex_digit(static_cast<unsigned>(v % 16));
    // A code the screen would act on shows as a blank.
    f.character = acted_on(static_cast<unsigned char>(v)) ? ' ' : static_cast<char>(v);
  }
  return table;
}

constexpr std::array<ByteFields, 256> byte_fields = make_byte_fields();

// The line is assembled once; the piece boundaries let it go out piece by piece when the
// fit rule could break it. Every write is checked against the room left, so that a
// field grown past its room ends the run instead of writing past the buffer.
class LineBuilder {
 public:
  static constexpr std::size_t capacity = 128;
  static constexpr std::size_t most_pieces = 15;

  template <std::size_t size>
  void piece(const char (&text)[size]) {
    piece(text, size - 1);
  }
  void piece(const char* text, std::size_t size) {
    std::memcpy(cursor(size), text, size);
    close_piece(size);
  }
  // Room for a piece of at most room bytes written in place; close_piece ends it.
  char* cursor(std::size_t room) {
    platform::verify(room <= capacity - length_);
    return text_ + length_;
  }
  void close_piece(std::size_t size) {
    platform::verify(size <= capacity - length_ && pieces_ < most_pieces);
    length_ += size;
    ends_[pieces_++] = length_;
  }

  void write(device::Console& console) const {
    if (console.column() == device::Column::first() &&
        length_ <= static_cast<std::size_t>(device::screen_width)) {
      // Every piece fits where it stands: the whole line goes out at once.
      console.put_line(std::string_view(text_, length_));
      return;
    }
    // The offset field passes no fit rule; every later piece passes its own.
    console.put_unfitted(std::string_view(text_, ends_[0]));
    for (std::size_t i = 1; i + 1 < pieces_; ++i)
      console.put_text(std::string_view(text_ + ends_[i - 1], ends_[i] - ends_[i - 1]));
    console.put_line(
        std::string_view(text_ + ends_[pieces_ - 2], ends_[pieces_ - 1] - ends_[pieces_ - 2]));
  }

 private:
  char text_[capacity];
  std::size_t ends_[most_pieces];
  std::size_t length_ = 0;
  std::size_t pieces_ = 0;
};

// Offsets of up to eight digits give a line of 77 bytes with every field in its place.
constexpr std::int64_t fixed_layout_limit = 100000000;
constexpr char fixed_layout[] =
    "OFFSET::        \xFAHex            Dec     <>        Hex    <>       Char   <>  \r\n";
static_assert(sizeof fixed_layout - 1 == 77 + 2);

// Where each field starts in fixed_layout (the decimal offset is right-aligned in the 8
// places that end at offset_end).
namespace fixed_column {
constexpr std::size_t offset_end = 16;
constexpr std::size_t offset_hex = 21;
constexpr std::size_t decimal1 = 36;
constexpr std::size_t decimal2 = 43;
constexpr std::size_t hex1 = 54;
constexpr std::size_t hex2 = 60;
constexpr std::size_t character1 = 71;
constexpr std::size_t character2 = 76;
}  // namespace fixed_column

// Whether the layout holds label right before column.
constexpr bool label_before(std::size_t column, std::string_view label) {
  return std::string_view(fixed_layout).substr(column - label.size(), label.size()) == label;
}
static_assert(label_before(fixed_column::offset_end - 8, "OFFSET::"));
static_assert(label_before(fixed_column::offset_hex, "\xFAHex "));
static_assert(label_before(fixed_column::decimal1, "Dec "));
static_assert(label_before(fixed_column::decimal2, " <> "));
static_assert(label_before(fixed_column::hex1, "Hex "));
static_assert(label_before(fixed_column::hex2, " <> "));
static_assert(label_before(fixed_column::character1, "Char "));
static_assert(label_before(fixed_column::character2, " <> "));
// The hex field is written as 8 bytes: its 7 places and the blank after them.
static_assert(fixed_layout[fixed_column::offset_hex + 7] == ' ');

std::uint64_t swap_bytes(std::uint64_t x) {
  return __builtin_bswap64(x);
}

constexpr std::uint64_t bytes_of(unsigned char c) {
  return 0x0101010101010101u * c;
}

// The 8 places of a decimal number below 100000000, right-aligned, as the 8 bytes of a
// word (the first place in the lowest byte). The digits are split by multiplications in
// the word's lanes, so that nothing passes through memory.
std::uint64_t decimal_places(std::uint32_t n) {
  // Two lanes of 32 bits: the first four digits and the last four.
  std::uint64_t x = n / 10000 | static_cast<std::uint64_t>(n % 10000) << 32;
  // Four lanes of 16 bits, two digits each: v / 100 is (v * 10486) >> 20 for v < 10000.
  std::uint64_t hundreds = (x * 10486) >> 20 & 0x0000007F0000007Fu;
  x = hundreds | (x - hundreds * 100) << 16;
  // Eight lanes of 8 bits: v / 10 is (v * 103) >> 10 for v < 100.
  std::uint64_t tens = (x * 103) >> 10 & 0x000F000F000F000Fu;
  x = tens | (x - tens * 10) << 8;
  // Leading zeros become blanks; 0 keeps its last digit.
  int leading = x == 0 ? 7 : std::countr_zero(x) / 8;
  std::uint64_t blanks = (std::uint64_t{1} << (8 * leading)) - 1;
  return ((x + bytes_of('0')) & ~blanks) | (bytes_of(' ') & blanks);
}

// The hex digits of a number below 2^28, left-aligned in 8 places filled with blanks,
// as the 8 bytes of a word (the first place in the lowest byte).
std::uint64_t hex_places(std::uint32_t n) {
  // Nibble i to byte i, then the most significant nibble first.
  std::uint64_t x = n;
  x = (x | x << 16) & 0x0000FFFF0000FFFFu;
  x = (x | x << 8) & 0x00FF00FF00FF00FFu;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
  x = swap_bytes(x);
  int digits = n == 0 ? 1 : static_cast<int>((std::bit_width(n) + 3) / 4);
  x >>= 8 * (8 - digits);
  // '0' to '9', and 'A' to 'F' for the values from 10 on.
  std::uint64_t letters = ((x + bytes_of(6)) >> 4) & bytes_of(1);
  x += bytes_of('0') + letters * 7;
  std::uint64_t blanks = ~std::uint64_t{0} << (8 * digits);
  return (x & ~blanks) | (bytes_of(' ') & blanks);
}

void store(char* at, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = swap_bytes(word);
  std::memcpy(at, &word, sizeof word);
}

// Redirected output drops a byte 0, which would shorten the line.
bool fixed_layout_fits(const device::Console& console, std::int64_t offset, const ByteFields& f1,
                       const ByteFields& f2) {
  return offset >= 0 && offset < fixed_layout_limit && f1.character != 0 && f2.character != 0 &&
         console.plain_line_ready();
}

// The two bytes' fields of a fixed layout, in their columns.
void put_byte_fields(char* line, const ByteFields& f1, const ByteFields& f2) {
  std::memcpy(line + fixed_column::decimal1, f1.decimal, sizeof f1.decimal);
  std::memcpy(line + fixed_column::decimal2, f2.decimal, sizeof f2.decimal);
  std::memcpy(line + fixed_column::hex1, f1.hex, sizeof f1.hex);
  std::memcpy(line + fixed_column::hex2, f2.hex, sizeof f2.hex);
  line[fixed_column::character1] = f1.character;
  line[fixed_column::character2] = f2.character;
}

// The layout goes into the console's buffer and its fields are filled there.
void put_fixed_layout(device::Console& console, std::int64_t offset, const ByteFields& f1,
                      const ByteFields& f2) {
  char* line =
      console.put_plain_line_layout(std::string_view(fixed_layout, sizeof fixed_layout - 1));
  auto n = static_cast<std::uint32_t>(offset);
  store(line + fixed_column::offset_end - 8, decimal_places(n));
  store(line + fixed_column::offset_hex, hex_places(n));
  put_byte_fields(line, f1, f2);
}

}  // namespace

namespace {

// Piece by piece, for the lines the fixed layout does not fit; kept out of line so that
// the common line pays nothing for its room.
[[gnu::noinline]] void put_pieces(device::Console& console, std::int64_t offset, unsigned char x1,
                                  unsigned char x2) {
  LineBuilder line;
  char* field = line.cursor(8 + device::number_text_room);
  std::copy_n("OFFSET::", 8, field);
  line.close_piece(8 + device::offset_field_text(offset, field + 8));
  line.piece("\xFAHex ");
  static_assert(device::number_text_room >= 7);
  field = line.cursor(device::number_text_room);
  std::size_t hex_length = device::hex_text(offset, field);
  while (hex_length < 7)
    field[hex_length++] = ' ';
  line.close_piece(hex_length);
  const ByteFields& f1 = byte_fields[x1];
  const ByteFields& f2 = byte_fields[x2];
  line.piece("    Dec ");
  line.piece(f1.decimal, sizeof f1.decimal);
  line.piece(" <> ");
  line.piece(f2.decimal, sizeof f2.decimal);
  line.piece("    Hex ");
  line.piece(f1.hex, sizeof f1.hex);
  line.piece(" <> ");
  line.piece(f2.hex, sizeof f2.hex);
  line.piece("    Char ");
  line.piece(&f1.character, 1);
  line.piece(" <> ");
  line.piece(&f2.character, 1);
  line.write(console);
}

}  // namespace

void put_difference_line(device::Console& console, std::int64_t offset, unsigned char x1,
                         unsigned char x2) {
  if (fixed_layout_fits(console, offset, byte_fields[x1], byte_fields[x2])) {
    put_fixed_layout(console, offset, byte_fields[x1], byte_fields[x2]);
  } else {
    put_pieces(console, offset, x1, x2);
  }
}

namespace {

// The fixed layouts of count lines from offset on, offset + count at most fixed_layout_limit
// and no byte 0 among them, as many at a time as the console takes. The offset's digits are
// counted up from line to line.
void put_fixed_layouts(device::Console& console, std::int64_t offset, const unsigned char* x1,
                       const unsigned char* x2, std::int64_t count) {
  constexpr std::string_view layout(fixed_layout, sizeof fixed_layout - 1);
  while (count > 0) {
    std::int64_t put = count;
    char* line = console.put_plain_line_layouts(layout, put);
    // Copies that nothing else reaches stay in registers while the lines are stored. Below
    // fixed_layout_limit the decimal digits never carry past the last eight, and there are
    // at most 7 hexadecimal ones.
    const CountingDigits<10> decimal_from(offset);
    CountingDigits<10> decimal = decimal_from;
    const CountingDigits<16> hex_from(offset);
    CountingDigits<16> hex = hex_from;
    for (std::int64_t i = 0;; line += layout.size()) {
      // Leading zeros as blanks; the hex digits left-aligned, blanks after them.
      std::uint64_t zeros = 8 * decimal.leading_zeros();
      std::uint64_t blanks = (std::uint64_t{1} << zeros) - 1;
      decimal.store(line + fixed_column::offset_end - 8,
                    (decimal.last_eight() & ~blanks) | (bytes_of(' ') & blanks));
      zeros = 8 * hex.leading_zeros();
      hex.store(line + fixed_column::offset_hex, hex.last_eight() >> zeros | bytes_of(' ')
                                                                                 << (64 - zeros));
      put_byte_fields(line, byte_fields[x1[i]], byte_fields[x2[i]]);
      if (++i == put) break;
      decimal.next();
      hex.next();
    }
    offset += put;
    x1 += put;
    x2 += put;
    count -= put;
  }
}

}  // namespace

void put_difference_lines(device::Console& console, std::int64_t offset, const unsigned char* x1,
                          const unsigned char* x2, std::int64_t count) {
  std::int64_t i = 0;
  while (i < count) {
    // The lines from i on that the fixed layout fits, up to a byte 0.
    std::int64_t end = i;
    if (offset + i >= 0 && offset + i < fixed_layout_limit && console.plain_line_ready()) {
      std::int64_t last = std::min(count, fixed_layout_limit - offset);
      while (end < last && x1[end] != 0 && x2[end] != 0)
        ++end;
    }
    if (end == i) {
      put_difference_line(console, offset + i, x1[i], x2[i]);
      ++i;
      continue;
    }
    put_fixed_layouts(console, offset + i, x1 + i, x2 + i, end - i);
    i = end;
  }
}

}  // namespace report
