// What duoscan writes to redirected standard output, built from its printing rules:
// CR LF line ends, the fit rule on an 80-column line, numbers with a sign position and a
// trailing space, byte 0 never written. Each helper starts and ends at column 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace e2e {

inline constexpr std::string_view crlf = "\r\n";
inline const std::string no_differences = "No differences encountered ...\r\n";
inline constexpr std::string_view pause_prompt = "Press <ANY KEY> to continue or <ESC> to abort...";
// abort_run: one line end (an empty line in the scan, the end of the prompt line at a
// pause), then the message.
inline constexpr std::string_view abort_lines = "\r\nPROGRAM ABORTED (<ESC> key was pressed)\r\n";
inline constexpr char bell = 7;

// Collects the digits from the lowest up, each put in front, then adds "-" or, for zero and up, a
// space: 4996 gives " 4996".
inline std::string decimal_text(std::int64_t n) {
  std::string digits;
  // Negated as unsigned, since the smallest int64_t has no positive counterpart and negating it
  // signed would overflow.
  std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  // The body runs before the test, so that 0 still yields one digit.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (n < 0 ? "-" : " ") + digits;
}

inline std::string hex_text(std::uint64_t n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[n % 16]);
    n /= 16;
  } while (n != 0);
  return digits;
}

// One stretch of console output with the redirected column counter.
class ExpectedConsole {
 public:
  // The text is fitted as one piece and never split, so how a caller divides its texts decides
  // where a line can break.
  ExpectedConsole& put_text(std::string_view text) {
    fit(text.size());
    write(text);
    return *this;
  }
  // The line end is not counted in the fit: a text that fills column 80 keeps its line end on the
  // same line.
  ExpectedConsole& put_line(std::string_view text) {
    put_text(text);
    write("\n");
    return *this;
  }
  // Sign position, digits and trailing space are fitted together: 4996 takes 6 columns.
  ExpectedConsole& put_number(std::int64_t n) { return put_text(decimal_text(n) + " "); }
  // Written without the fit check. Up to 8 digits are right-aligned in 8 columns, 4995 as "
  // 4995"; a longer number follows a "%" in full, so 123456789 gives "%123456789" and widens the
  // line.
  ExpectedConsole& put_offset_field(std::int64_t n) {
    std::string digits = decimal_text(n).substr(1);
    write("OFFSET::");
    if (digits.size() <= 8)
      write(std::string(8 - digits.size(), ' ') + digits);
    else
      write("%" + digits);
    return *this;
  }
  // Goes around write(), which would count the bell as a column and shift later line breaks.
  ExpectedConsole& beep() {
    bytes_.push_back(bell);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  // Breaks the line first when the text is longer than the columns left: at column 71 ten bytes
  // fit, eleven do not. At column 1 nothing breaks, so an overlong text can push column_ past 81;
  // the comparison is signed because the room left is then negative.
  void fit(std::size_t length) {
    if (column_ != 1 && static_cast<std::int64_t>(length) > 81 - column_) write("\n");
  }
  // A CR and an LF each become a full CR LF, so a line end must be passed as "\n" alone; crlf
  // would come out as two. A byte 0 takes no column either.
  void write(std::string_view text) {
    for (char c : text) {
      if (c == 0) continue;
      if (c == '\n' || c == '\r') {
        bytes_ += crlf;
        column_ = 1;
        continue;
      }
      bytes_.push_back(c);
      ++column_;
    }
  }

  std::string bytes_;
  // Column of the next byte, counted from 1; 81 means the line is full.
  std::int64_t column_ = 1;
};

inline std::string lines(std::initializer_list<std::string_view> texts) {
  ExpectedConsole console;
  for (std::string_view text : texts)
    console.put_line(text);
  return console.bytes();
}

inline std::string banner() {
  return lines({"", "DUOSCAN v1.00 - The BYTE for BYTE File Comparison Utility - 03/05/93",
                "Linux edition - free to use, copy and share", ""});
}

inline std::string usage_text() {
  return lines({"Usage: DUOSCAN File1 File2 [/S:start] [/E:end] [/P:page]", "",
                "Where: File1 = first file to compare",
                "       File2 = second file to compare to first",
                "       start = optional offset to START comparison",
                "         end = optional offset to END comparison",
                "        page = page length in lines (default is NON-STOP)", "",
                "DUOSCAN compares two files of ANY size BYTE for BYTE showing all",
                "differences in DECimal, HEXadecimal and ASCII CHaRacter values.", ""});
}

// Only file 1's error starts with the bell. The name is a piece of its own: after the 26 columns
// before it, a name of 55 bytes or more starts a new line.
inline std::string open_error(int file, std::string_view name) {
  ExpectedConsole console;
  if (file == 1) console.beep();
  console.put_text(file == 1 ? "ERROR!  CAN'T OPEN FILE1 '" : "ERROR!  CAN'T OPEN FILE2 '")
      .put_text(name)
      .put_line("' - TRY AGAIN...");
  return console.bytes();
}

inline std::string page_length_lines(std::int64_t page_length) {
  ExpectedConsole console;
  console.put_text("Page Length =");
  if (page_length < 1)
    console.put_line(" NON-STOP");
  else
    console.put_number(page_length).put_line("lines");
  console.put_line("");
  return console.bytes();
}

inline std::string file_name_lines(std::string_view file1, std::string_view file2) {
  ExpectedConsole console;
  console.put_text("Now Comparing... '").put_text(file1).put_text("' <vs> '").put_text(file2);
  console.put_line("'").put_line("");
  return console.bytes();
}

// The number's trailing space stays even when nothing follows it on the line. An end of 99 with
// min_length 4996 reads "Comparison END OFFSET:: 99 (LAST = 4996 )".
inline std::string range_header(std::int64_t start, std::int64_t end, std::int64_t min_length) {
  ExpectedConsole console;
  console.put_text("Comparison START OFFSET::").put_number(start);
  console.put_line(start == 0 ? "(FIRST byte)" : "").put_line("");
  console.put_text("Comparison END OFFSET::").put_number(end);
  if (end == min_length)
    console.put_line("(LAST byte)");
  else
    console.put_text("(LAST =").put_number(min_length).put_line(")");
  console.put_line("").put_line("Press <ESC> anytime to ABORT program...").put_line("");
  return console.bytes();
}

struct Header {
  std::string file1;
  std::string file2;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t min_length = 0;
  std::int64_t page_length = 0;
};

// Everything a run prints before its first scan output.
inline std::string header(const Header& h) {
  return banner() + page_length_lines(h.page_length) + file_name_lines(h.file1, h.file2) +
         range_header(h.start, h.end, h.min_length);
}

// These control codes show as a space. Byte 0 is returned as it is and then dropped by write(),
// which leaves its place in the line empty.
inline char shown_character(unsigned char value) {
  switch (value) {
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 28:
    case 29:
    case 30:
    case 31:
      return ' ';
    default:
      return static_cast<char>(value);
  }
}

// Offset 4995 with 97 and 99 makes a line of 77 columns. Larger offsets widen it: 1000000000 needs
// 81, so the last character moves to a line of its own.
inline std::string difference_line(std::int64_t offset, unsigned char x1, unsigned char x2) {
  auto padded_left = [](const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
  };
  std::string offset_hex = hex_text(static_cast<std::uint64_t>(offset));
  // Hex digits of the offset are padded on the right, unlike the other fields.
  if (offset_hex.size() < 7) offset_hex += std::string(7 - offset_hex.size(), ' ');
  ExpectedConsole console;
  console.put_offset_field(offset)
      .put_text("\xFAHex ")
      .put_text(offset_hex)
      .put_text("    Dec ")
      .put_text(padded_left(decimal_text(x1).substr(1), 3))
      .put_text(" <> ")
      .put_text(padded_left(decimal_text(x2).substr(1), 3))
      .put_text("    Hex ")
      .put_text(padded_left(hex_text(x1), 2))
      .put_text(" <> ")
      .put_text(padded_left(hex_text(x2), 2))
      .put_text("    Char ")
      .put_text(std::string(1, shown_character(x1)))
      .put_text(" <> ")
      .put_line(std::string(1, shown_character(x2)));
  return console.bytes();
}

}  // namespace e2e
