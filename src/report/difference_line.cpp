#include "report/difference_line.h"

#include <array>
#include <cstring>
#include <string_view>

#include "report/screen_codes.h"
#include "report/text.h"

namespace report {

namespace {

// The three fixed-width fields of a byte value, made once for all 256 values.
struct ByteFields {
  char decimal[3];
  char hex[2];
  char character;
};

constexpr std::array<ByteFields, 256> make_byte_fields() {
  std::array<ByteFields, 256> table{};
  constexpr char digits[] = "0123456789ABCDEF";
  for (int v = 0; v < 256; ++v) {
    ByteFields& f = table[v];
    f.decimal[0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
    f.decimal[1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
    f.decimal[2] = static_cast<char>('0' + v % 10);
    f.hex[0] = v >= 16 ? digits[v / 16] : ' ';
    f.hex[1] = digits[v % 16];
    // A code the screen would act on shows as a blank.
    f.character = acted_on(static_cast<unsigned char>(v)) ? ' ' : static_cast<char>(v);
  }
  return table;
}

constexpr std::array<ByteFields, 256> byte_fields = make_byte_fields();

// The line is assembled once; the piece boundaries let it go out piece by piece when the
// fit rule could break it.
class LineBuilder {
 public:
  template <std::size_t size>
  void piece(const char (&text)[size]) {
    std::memcpy(text_ + length_, text, size - 1);
    close_piece(size - 1);
  }
  void piece(const char* text, std::size_t size) {
    std::memcpy(text_ + length_, text, size);
    close_piece(size);
  }
  // Room for a piece written in place; close_piece ends it.
  char* cursor() { return text_ + length_; }
  void close_piece(std::size_t size) {
    length_ += size;
    ends_[pieces_++] = length_;
  }

  void write(Console& console) const {
    if (console.column() == 1 && length_ <= static_cast<std::size_t>(Console::line_width)) {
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
  char text_[128];
  std::size_t ends_[15];
  std::size_t length_ = 0;
  std::size_t pieces_ = 0;
};

// Offsets of up to eight digits give a line of 77 bytes with every field in its place.
constexpr std::int64_t fixed_layout_limit = 100000000;
constexpr char fixed_layout[] =
    "OFFSET::        \xFAHex            Dec     <>        Hex    <>       Char   <>  ";
static_assert(sizeof fixed_layout - 1 == 77);

// Where each field starts in fixed_layout (the decimal offset is right-aligned, so its
// column is where it ends).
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

// Redirected output drops a byte 0, which would shorten the line.
bool fixed_layout_fits(const Console& console, std::int64_t offset, const ByteFields& f1,
                       const ByteFields& f2) {
  return offset >= 0 && offset < fixed_layout_limit && f1.character != 0 && f2.character != 0 &&
         console.plain_line_ready();
}

void put_fixed_layout(Console& console, std::int64_t offset, const ByteFields& f1,
                      const ByteFields& f2) {
  char text[sizeof fixed_layout - 1];
  std::memcpy(text, fixed_layout, sizeof text);
  char digits[number_text_room];
  std::size_t count = unsigned_digits(static_cast<std::uint64_t>(offset), digits);
  std::memcpy(text + fixed_column::offset_end - count, digits, count);
  hex_text(offset, text + fixed_column::offset_hex);
  std::memcpy(text + fixed_column::decimal1, f1.decimal, sizeof f1.decimal);
  std::memcpy(text + fixed_column::decimal2, f2.decimal, sizeof f2.decimal);
  std::memcpy(text + fixed_column::hex1, f1.hex, sizeof f1.hex);
  std::memcpy(text + fixed_column::hex2, f2.hex, sizeof f2.hex);
  text[fixed_column::character1] = f1.character;
  text[fixed_column::character2] = f2.character;
  console.put_plain_line(std::string_view(text, sizeof text));
}

}  // namespace

void put_difference_line(Console& console, std::int64_t offset, unsigned char x1,
                         unsigned char x2) {
  if (fixed_layout_fits(console, offset, byte_fields[x1], byte_fields[x2])) {
    put_fixed_layout(console, offset, byte_fields[x1], byte_fields[x2]);
    return;
  }
  LineBuilder line;
  char* field = line.cursor();
  std::memcpy(field, "OFFSET::", 8);
  line.close_piece(8 + offset_field_text(offset, field + 8));
  line.piece("\xFAHex ");
  field = line.cursor();
  std::size_t hex_length = hex_text(offset, field);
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

}  // namespace report
