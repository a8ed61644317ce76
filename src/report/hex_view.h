// The bytes side by side: rows of 16 bytes of both files, the offset at the left, each
// file's bytes in hexadecimal and as characters, the differing bytes marked (in colour, or
// with a '*' after them); only the rows that hold a difference and the context rows
// around them, a separator line where rows are left out. Built from the stretches the
// scan compared, so that the rows around a difference need no second read. Written in
// blocks, and from the scan's passes as a listing is (device::FlushPacer).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "device/output_sink.h"
#include "device/poll_pacer.h"
#include "report/scan_observer.h"

namespace report {

class HexView final : public ScanObserver {
 public:
  static constexpr std::int64_t row_bytes = 16;
  // The rows are written in blocks of about this size, at the end, and from the passes as
  // the flush pacer says, with the rows the scan has passed.
  static constexpr std::size_t block_size = std::size_t{1} << 16;
  static constexpr std::int64_t interval_ms = device::FlushPacer::interval_ms;
  static constexpr std::int64_t passes_per_clock_check = device::FlushPacer::passes_per_clock_check;

  // Shows the bytes from start up to data_end (not included: past it one file has no
  // byte); the offsets are written with as many hexadecimal digits as last_offset needs,
  // 8 at least.
  // stacked: each row as two lines, file 1's bytes over file 2's in the same columns, the
  // second led by blanks where the offset stands (a window narrower than row_width).
  HexView(device::OutputSink& sink, std::int64_t start, std::int64_t data_end,
          std::int64_t last_offset, std::int64_t context_rows, bool colour, device::Clock clock,
          bool stacked = false);

  // The columns a side-by-side row takes with offsets of offset_digits digits.
  static std::int64_t row_width(int offset_digits);
  // The digits of the offsets of rows up to last_offset.
  static int offset_digits(std::int64_t last_offset);

  bool wants_bytes() const override { return true; }
  void compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                const unsigned char* bytes2, bool equal) override;
  void passed_holes(std::int64_t from, std::int64_t to) override;
  void passed_equal(std::int64_t from, std::int64_t to) override;
  void shorter_file_ends(std::int64_t offset) override {
    if (offset < data_end_) data_end_ = offset;
  }
  // Called once a pass: most calls only count.
  void reached(std::int64_t offset) override {
    if (pacer_.due()) passed(offset);
  }
  void ended(Flow flow, std::int64_t offset) override;

  // The differing bytes seen.
  std::int64_t differing() const { return differing_; }

 private:
  struct Row {
    std::int64_t index = -1;  // offset / 16; -1: none
    std::array<unsigned char, row_bytes> bytes1{};
    std::array<unsigned char, row_bytes> bytes2{};
    std::uint32_t present = 0;    // a bit per byte that lies in what is shown
    std::uint32_t differing = 0;  // a bit per byte that differs
  };

  // Bytes from `from` on (null: zeros in both, a hole), in order.
  void take(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
            const unsigned char* bytes2, bool equal);
  void finish_row();
  // Every offset below offset has been compared: the row under way is made once the scan
  // is past it, and what is made goes out.
  void passed(std::int64_t offset);
  void put_row(const Row& row);
  // One file's bytes of a row: in hexadecimal, then as characters between bars.
  void put_side(const Row& row, const std::array<unsigned char, row_bytes>& bytes);
  void flush();

  device::OutputSink& sink_;
  std::int64_t start_;
  std::int64_t data_end_;
  int offset_digits_;
  std::int64_t context_rows_;
  bool colour_;
  bool stacked_;
  Row row_;
  std::deque<Row> before_;        // the last context rows not shown, for a difference to come
  std::int64_t rows_after_ = 0;   // rows still to show after the last difference
  std::int64_t last_shown_ = -1;  // the index of the last row shown; -1: none
  std::int64_t differing_ = 0;
  std::string out_;
  device::FlushPacer pacer_;
};

}  // namespace report
