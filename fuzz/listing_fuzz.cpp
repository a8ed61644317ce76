// The listings for scripts, fed any differences in offset order (one by one and in runs,
// up to the largest offset), any passes, and names and an error of any bytes: every block
// holds whole lines and fits the block size; the plain and JSON lines read back into the
// differences put, the ranges into runs that hold each of them once; the JSON summary is
// valid JSON of valid UTF-8 and tells the names (with their bytes in hexadecimal beside
// those that are not UTF-8), the numbers and the count.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/output_sink.h"
#include "fuzz_input.h"
#include "report/listing.h"
#include "report/listing_test_support.h"

namespace {

[[noreturn]] void fail() {
  std::abort();
}

void check(bool holds) {
  if (!holds) fail();
}

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

using report::Difference;

class BlockSink final : public device::OutputSink {
 public:
  void write(const char* data, std::size_t size) override {
    check(size > 0 && size <= report::Listing::block_size);
    // Every write ends a line: no line is split between two of them.
    check(data[size - 1] == '\n');
    all.append(data, size);
  }
  std::string all;
};

// Reads a number of digits in base from text at at; none if there is none or it overflows.
std::optional<std::int64_t> number_at(std::string_view text, std::size_t& at, int base) {
  std::uint64_t value = 0;
  std::size_t start = at;
  for (; at < text.size(); ++at) {
    char c = text[at];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0 || digit >= base) break;
    if (value > (static_cast<std::uint64_t>(largest) - static_cast<std::uint64_t>(digit)) /
                    static_cast<std::uint64_t>(base))
      return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  if (at == start) return std::nullopt;
  // No leading zeros, so that each number has one spelling.
  if (text[start] == '0' && at - start > 1) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

void expect(std::string_view text, std::size_t& at, std::string_view literal) {
  check(text.substr(at, literal.size()) == literal);
  at += literal.size();
}

std::int64_t expect_number(std::string_view text, std::size_t& at, int base) {
  std::optional<std::int64_t> n = number_at(text, at, base);
  check(n.has_value());
  return *n;
}

// The lines of text up to the last line end; the rest in tail.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  check(text.empty());
  return lines;
}

void check_plain(std::string_view output, const std::vector<Difference>& put) {
  std::vector<std::string_view> lines = lines_of(output);
  check(lines.size() == put.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t at = 0;
    std::int64_t offset = expect_number(line, at, 10);
    expect(line, at, " ");
    std::int64_t hex_offset = expect_number(line, at, 16);
    expect(line, at, " ");
    // Byte values: exactly two digits, leading zero kept.
    check(line.size() >= at + 5);
    unsigned char x1 = 0;
    unsigned char x2 = 0;
    for (int side = 0; side < 2; ++side) {
      std::string_view digits = line.substr(at, 2);
      std::size_t d = 0;
      std::int64_t value = 0;
      for (char c : digits) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        check(digit >= 0);
        value = value * 16 + digit;
        ++d;
      }
      check(d == 2);
      (side == 0 ? x1 : x2) = static_cast<unsigned char>(value);
      at += 2;
      if (side == 0) expect(line, at, " ");
    }
    check(at == line.size());
    check(offset == hex_offset && offset == put[i].offset && x1 == put[i].x1 && x2 == put[i].x2);
  }
}

void check_ranges(std::string_view output, const std::vector<Difference>& put) {
  std::size_t next = 0;  // the first difference not yet in a run
  std::int64_t previous_last = -1;
  for (std::string_view line : lines_of(output)) {
    std::size_t at = 0;
    std::int64_t first = expect_number(line, at, 10);
    expect(line, at, " ");
    std::int64_t last = expect_number(line, at, 10);
    expect(line, at, " ");
    std::int64_t count = expect_number(line, at, 10);
    check(at == line.size());
    check(first <= last && count >= 1 && count - 1 == last - first);
    // Runs apart by at least one offset: adjacent ones would be one.
    check(previous_last < 0 || first > previous_last + 1);
    // The run holds the next count differences, at first to last without a gap.
    for (std::int64_t i = 0; i < count; ++i) {
      check(next < put.size() && put[next].offset == first + i);
      ++next;
    }
    previous_last = last;
  }
  check(next == put.size());
}

// A strict reader of the JSON text the listing writes: objects, strings, numbers, true
// and false. Strings are read into their UTF-8 bytes.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ == text_.size(); }
  void literal(std::string_view word) { expect(text_, at_, word); }
  std::int64_t number() {
    bool negative = text_.substr(at_, 1) == "-";
    if (negative) ++at_;
    std::int64_t n = expect_number(text_, at_, 10);
    check(!negative || n != 0);
    return negative ? -n : n;
  }
  bool boolean() {
    if (text_.substr(at_, 4) == "true") {
      at_ += 4;
      return true;
    }
    literal("false");
    return false;
  }
  std::string string() {
    literal("\"");
    std::string out;
    for (;;) {
      check(at_ < text_.size());
      auto c = static_cast<unsigned char>(text_[at_]);
      check(c >= 0x20 && c != 0x7F);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c == '\\') {
        ++at_;
        check(at_ < text_.size());
        char e = text_[at_++];
        switch (e) {
          case '"':
          case '\\':
          case '/':
            out += e;
            break;
          case 'n':
            out += '\n';
            break;
          case 't':
            out += '\t';
            break;
          case 'r':
            out += '\r';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'u': {
            std::uint32_t code = hex4();
            // A surrogate pair stands for one code point above U+FFFF.
            check(code < 0xDC00 || code > 0xDFFF);
            if (code >= 0xD800 && code <= 0xDBFF) {
              literal("\\u");
              std::uint32_t low = hex4();
              check(low >= 0xDC00 && low <= 0xDFFF);
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(code, out);
            break;
          }
          default:
            fail();
        }
        continue;
      }
      std::size_t length = utf8_length(text_.substr(at_));
      check(length > 0);
      out.append(text_.substr(at_, length));
      at_ += length;
    }
  }

  // Whether bytes are valid UTF-8 throughout, as JSON text must be.
  static bool valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t length = utf8_length(bytes.substr(at));
      if (length == 0) return false;
      at += length;
    }
    return true;
  }

 private:
  std::uint32_t hex4() {
    check(at_ + 4 <= text_.size());
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
      check(digit >= 0);
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return code;
  }

  // The length of the valid UTF-8 sequence that text begins with, 0 if none does. Written
  // from the definition of UTF-8 for this check, apart from the product's reader.
  static std::size_t utf8_length(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80       ? 1
                         : lead >> 5 == 6  ? 2
                         : lead >> 4 == 14 ? 3
                         : lead >> 3 == 30 ? 4
                                           : 0;
    if (length == 0 || text.size() < length) return 0;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if (byte(i) >> 6 != 2) return 0;
      code = code << 6 | (byte(i) & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
  }

  static void append_utf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// What a name reads as in JSON, where a reader cannot tell it from its bytes: text of
// printable ASCII is itself; anything else is checked for validity only.
void check_name(const std::string& read, std::string_view name) {
  bool plain = true;
  for (char c : name)
    plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) check(read == name);
}

// A name's member, and beside it, when the name is not valid UTF-8 (which a JSON string
// cannot carry as it is), its bytes in hexadecimal: two capital digits each.
void check_name_member(JsonReader& reader, const std::string& key, std::string_view name) {
  reader.literal("\"" + key + "\":");
  check_name(reader.string(), name);
  if (JsonReader::valid_utf8(name)) return;
  reader.literal(",\"" + key + "_hex\":");
  std::string hex = reader.string();
  check(hex.size() == 2 * name.size());
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    int high = digit(hex[2 * i]);
    int low = digit(hex[2 * i + 1]);
    check(high >= 0 && low >= 0);
    check(high * 16 + low == static_cast<unsigned char>(name[i]));
  }
}

void check_json(std::string_view output, const std::vector<Difference>& put,
                const report::ListingEnd& end) {
  std::vector<std::string_view> lines = lines_of(output);
  check(lines.size() == put.size() + 1);
  for (std::size_t i = 0; i < put.size(); ++i) {
    JsonReader line(lines[i]);
    line.literal("{\"offset\":");
    check(line.number() == put[i].offset);
    line.literal(",\"file1\":");
    check(line.number() == put[i].x1);
    line.literal(",\"file2\":");
    check(line.number() == put[i].x2);
    line.literal("}");
    check(line.at_end());
  }
  JsonReader summary(lines.back());
  summary.literal("{\"summary\":{");
  check_name_member(summary, "file1", end.file1_name);
  summary.literal(",");
  check_name_member(summary, "file2", end.file2_name);
  summary.literal(",\"file1_length\":");
  check(summary.number() == end.file1_length);
  summary.literal(",\"file2_length\":");
  check(summary.number() == end.file2_length);
  summary.literal(",\"start\":");
  check(summary.number() == end.start_offset);
  summary.literal(",\"end\":");
  check(summary.number() == end.end_offset);
  summary.literal(",\"differences\":");
  check(summary.number() == static_cast<std::int64_t>(put.size()));
  summary.literal(",\"complete\":");
  check(summary.boolean() == end.complete);
  if (!end.error.empty()) {
    summary.literal(",\"error\":");
    check_name(summary.string(), end.error);
  }
  summary.literal("}}");
  check(summary.at_end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  static constexpr report::Format formats[] = {report::Format::plain, report::Format::ranges,
                                               report::Format::json};
  report::Format format = formats[in.byte() % 3];
  report::ListingEnd end;
  std::string file1_name(in.counted());
  std::string file2_name(in.counted());
  std::string error(in.counted());
  end.file1_name = file1_name;
  end.file2_name = file2_name;
  end.error = error;
  end.file1_length = static_cast<std::int64_t>(in.word() >> 1);
  end.file2_length = static_cast<std::int64_t>(in.word() >> 1);
  end.start_offset = static_cast<std::int64_t>(in.word() >> 1);
  end.end_offset = static_cast<std::int64_t>(in.word() >> 1);
  end.complete = in.byte() % 2 != 0;

  BlockSink sink;
  report::Listing listing(format, sink);
  std::vector<Difference> put;
  // The next offset a difference may take: offsets only grow.
  std::int64_t next = static_cast<std::int64_t>(in.word() >> 1);
  // Enough differences to fill several blocks, but a bounded amount of work per input.
  constexpr std::size_t most_differences = 200000;
  while (!in.empty() && put.size() < most_differences && next >= 0) {
    std::uint8_t choice = in.byte();
    // A step to the next offset: none, small, or far.
    std::int64_t step =
        choice & 0x40 ? static_cast<std::int64_t>(in.word() >> 2) : (choice >> 2) & 3;
    if (step > largest - next) break;
    std::int64_t offset = next + step;
    switch (choice & 3) {
      case 0:
      case 1: {
        unsigned char x1 = in.byte();
        unsigned char x2 = in.byte();
        listing.put_difference(offset, x1, x2);
        put.push_back({offset, x1, x2});
        break;
      }
      case 2: {
        std::int64_t count = 1 + in.byte() * (choice & 0x80 ? 256 : 1);
        if (count - 1 > largest - offset) count = largest - offset + 1;
        std::vector<unsigned char> x1(static_cast<std::size_t>(count));
        std::vector<unsigned char> x2(static_cast<std::size_t>(count));
        unsigned char seed = in.byte();
        for (std::int64_t i = 0; i < count; ++i) {
          x1[static_cast<std::size_t>(i)] = static_cast<unsigned char>(seed + i);
          x2[static_cast<std::size_t>(i)] =
              static_cast<unsigned char>(static_cast<std::int64_t>(seed) * 3 + i * 7);
          put.push_back(
              {offset + i, x1[static_cast<std::size_t>(i)], x2[static_cast<std::size_t>(i)]});
        }
        listing.put_run(offset, x1.data(), x2.data(), count);
        offset += count - 1;
        break;
      }
      default:
        // Every offset below this one has been compared; the next difference comes after it.
        listing.passed(offset);
        if (choice & 0x20) listing.flush();
        next = offset;
        continue;
    }
    if (offset == largest) break;
    next = offset + 1;
  }
  listing.put_end(end);
  check(listing.differences() == static_cast<std::int64_t>(put.size()));
  switch (format) {
    case report::Format::plain:
      check_plain(sink.all, put);
      break;
    case report::Format::ranges:
      check_ranges(sink.all, put);
      break;
    case report::Format::json:
      check_json(sink.all, put, end);
      break;
    case report::Format::hex:
      fail();
  }
  return 0;
}
