#include "report/hex_view.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "report/byte_runs.h"

namespace report {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr std::string_view mark_on = "\x1b[1;31m";
constexpr std::string_view mark_off = "\x1b[m";
constexpr std::string_view separator = "--\n";

int hex_digit_count(std::int64_t n) {
  int digits = 1;
  for (auto u = static_cast<std::uint64_t>(n); u >= 16; u >>= 4)
    ++digits;
  return digits;
}

// A byte as its character where a terminal shows it as such, else '.'.
char shown(unsigned char c) {
  return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
}

}  // namespace

HexView::HexView(device::OutputSink& sink, std::int64_t start, std::int64_t data_end,
                 std::int64_t last_offset, std::int64_t context_rows, bool colour,
                 device::Clock clock, bool stacked)
    : sink_(sink),
      start_(start),
      data_end_(data_end),
      offset_digits_(offset_digits(last_offset)),
      context_rows_(context_rows),
      colour_(colour),
      stacked_(stacked),
      pacer_(std::move(clock)) {}

int HexView::offset_digits(std::int64_t last_offset) {
  return std::max(8, hex_digit_count(std::max<std::int64_t>(0, last_offset)));
}

std::int64_t HexView::row_width(int offset_digits) {
  // Each side: two blanks, three columns a byte and one more in the middle, a blank, the
  // characters between two bars.
  constexpr std::int64_t side = 2 + row_bytes * 3 + 1 + 2 + row_bytes + 1;
  return offset_digits + 2 * side;
}

void HexView::compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                       const unsigned char* bytes2, bool equal) {
  take(from, length, bytes1, bytes2, equal);
}

void HexView::passed_holes(std::int64_t from, std::int64_t to) {
  take(from, to - from, nullptr, nullptr, true);
}

// Equal stretches not read show as zeros, as the file layer that knows them alike reads them.
void HexView::passed_equal(std::int64_t from, std::int64_t to) {
  take(from, to - from, nullptr, nullptr, true);
}

void HexView::take(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                   const unsigned char* bytes2, bool equal) {
  std::int64_t end = std::min(from + length, data_end_);
  std::int64_t at = std::max(from, start_);
  while (at < end) {
    // Nothing to show until the next difference: the rows up to the context before it
    // are passed over whole, kept by no one.
    if (rows_after_ == 0 && row_.differing == 0) {
      std::int64_t next = end;
      if (!equal && bytes1 != nullptr)
        next = from + next_differing(bytes1, bytes2, at - from, end - from);
      std::int64_t keep_from = (next / row_bytes - context_rows_) * row_bytes;
      if (keep_from > (at / row_bytes + 1) * row_bytes) {
        row_ = Row{};
        before_.clear();
        at = std::min(keep_from, end);
        if (at == end) break;
      }
    }
    std::int64_t index = at / row_bytes;
    if (row_.index != index) {
      finish_row();
      row_ = Row{};
      row_.index = index;
    }
    std::int64_t row_end = std::min(end, (index + 1) * row_bytes);
    for (std::int64_t offset = at; offset < row_end; ++offset) {
      auto place = static_cast<std::size_t>(offset % row_bytes);
      // A hole reads as zeros in both.
      unsigned char x1 = bytes1 ? bytes1[offset - from] : 0;
      unsigned char x2 = bytes2 ? bytes2[offset - from] : 0;
      row_.bytes1[place] = x1;
      row_.bytes2[place] = x2;
      row_.present |= 1u << place;
      if (x1 != x2) {
        row_.differing |= 1u << place;
        ++differing_;
      }
    }
    at = row_end;
  }
}

void HexView::finish_row() {
  if (row_.index < 0) return;
  if (row_.differing != 0) {
    if (!before_.empty() || last_shown_ >= 0) {
      std::int64_t first = before_.empty() ? row_.index : before_.front().index;
      if (last_shown_ >= 0 && first > last_shown_ + 1) out_ += separator;
    }
    for (const Row& row : before_)
      put_row(row);
    before_.clear();
    put_row(row_);
    rows_after_ = context_rows_;
  } else if (rows_after_ > 0) {
    put_row(row_);
    --rows_after_;
  } else if (context_rows_ > 0) {
    // Rows that follow each other only: a gap leaves nothing to show before the next.
    if (!before_.empty() && before_.back().index + 1 != row_.index) before_.clear();
    before_.push_back(row_);
    if (static_cast<std::int64_t>(before_.size()) > context_rows_) before_.pop_front();
  }
  row_ = Row{};
  if (out_.size() >= block_size) flush();
}

void HexView::put_row(const Row& row) {
  std::int64_t offset = row.index * row_bytes;
  // Wider where an offset needs more digits (a stream's end is not known beforehand).
  int digits = std::max(offset_digits_, hex_digit_count(offset));
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out_ += hex_digits[(static_cast<std::uint64_t>(offset) >> shift) & 15];
  put_side(row, row.bytes1);
  if (stacked_) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(digits), ' ');
  }
  put_side(row, row.bytes2);
  out_ += '\n';
  last_shown_ = row.index;
}

void HexView::put_side(const Row& row, const std::array<unsigned char, row_bytes>& bytes) {
  out_ += "  ";
  for (std::size_t i = 0; i < row_bytes; ++i) {
    if (i == 8) out_ += ' ';
    bool present = (row.present >> i & 1u) != 0;
    bool differs = (row.differing >> i & 1u) != 0;
    if (!present) {
      out_ += "   ";
      continue;
    }
    if (differs && colour_) out_ += mark_on;
    out_ += hex_digits[bytes[i] >> 4];
    out_ += hex_digits[bytes[i] & 15];
    if (differs && colour_) out_ += mark_off;
    out_ += differs && !colour_ ? '*' : ' ';
  }
  out_ += " |";
  for (std::size_t i = 0; i < row_bytes; ++i) {
    bool present = (row.present >> i & 1u) != 0;
    bool differs = (row.differing >> i & 1u) != 0;
    if (differs && colour_) out_ += mark_on;
    out_ += present ? shown(bytes[i]) : ' ';
    if (differs && colour_) out_ += mark_off;
  }
  out_ += '|';
}

void HexView::passed(std::int64_t offset) {
  // Nothing more comes to a row the scan is past, or one cut by the shorter file's end.
  if (row_.index >= 0 && std::min((row_.index + 1) * row_bytes, data_end_) <= offset) finish_row();
  flush();
}

void HexView::ended(Flow /*flow*/, std::int64_t /*offset*/) {
  finish_row();
  flush();
}

void HexView::flush() {
  if (out_.empty()) return;
  std::string block;
  block.swap(out_);
  sink_.write(block.data(), block.size());
}

}  // namespace report
