// The listings for scripts: plain, ranges and JSON Lines, built from the differing bytes in
// offset order and written LF-terminated in large blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "device/console.h"
#include "device/poll_pacer.h"
#include "report/findings.h"
#include "report/format.h"
#include "report/scan_observer.h"

namespace report {

// What the JSON listing's last line tells about the run.
struct ListingEnd {
  std::string_view file1_name;
  std::string_view file2_name;
  std::int64_t file1_length = 0;  // negative: not known (a stream not read to its end)
  std::int64_t file2_length = 0;
  std::int64_t start_offset = 0;
  std::int64_t end_offset = 0;  // inclusive
  bool complete = false;        // the whole range was compared
  std::string_view error;       // empty: the run ended without one
  // Where an incomplete comparison came to: every offset below it was compared; -1: not told.
  std::int64_t reached = -1;
  std::int64_t differences = -1;  // -1: those the listing was given
  std::string_view more_fields;   // members added to the summary (",\"map\":{...}")
};

// bytes as a JSON string, quotes included. Valid UTF-8 stays as it is, but for a character
// unsafe to show (platform/unsafe_characters.h: controls, bidirectional and zero-width
// format characters), which becomes \uXXXX; a byte that is not part of valid UTF-8
// becomes U+FFFD, so that every name gives valid JSON. The summary gives such a name's
// bytes beside it, in hexadecimal ("file1_hex"), so that its file can be opened again.
void append_json_string(std::string_view bytes, std::string& out);

bool is_valid_utf8(std::string_view bytes);

class Listing {
 public:
  static constexpr std::size_t block_size = std::size_t{1} << 17;

  Listing(Format format, device::OutputSink& sink);
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Offsets come in increasing order. ranges joins each offset that follows the last one
  // into its run, wherever the scan found them.
  void put_difference(std::int64_t offset, unsigned char x1, unsigned char x2) {
    if (format_ == Format::ranges) {
      if (offset == run_last_ + 1 && run_first_ >= 0) {
        run_last_ = offset;
      } else {
        start_run(offset);
      }
    } else {
      if (block_size - used_ < (skips_given_ ? offsets_line_room : line_room)) flush();
      used_ += format_ == Format::plain ? plain_line(offset, x1, x2, buffer_.data() + used_)
               : skips_given_           ? json_line_with_file_offsets(offset, x1, x2)
                                        : json_line(offset, x1, x2, buffer_.data() + used_);
    }
    ++differences_;
  }

  // The files are compared from the offsets after bytes skipped at their fronts: each JSON
  // record also gives the offset in each file, "file1_offset" and "file2_offset", and the
  // summary the skips, "file1_skip" and "file2_skip" (its lengths count from them).
  void give_file_offsets(std::int64_t skip1, std::int64_t skip2) {
    skips_given_ = true;
    skip1_ = skip1;
    skip2_ = skip2;
  }

  // count differing bytes, one after the other from offset on, in one call.
  void put_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
               std::int64_t count);

  // Every offset below offset has been compared: a run of ranges that ends before it is
  // complete, and its line is put.
  void passed(std::int64_t offset) {
    if (run_first_ >= 0 && run_last_ < offset - 1) close_run();
  }

  // The last lines (the open run; the JSON summary), then everything goes out.
  void put_end(const ListingEnd& end);
  // Hands what is buffered to the sink, which may write it beside the run.
  void flush();
  // Everything handed to the sink has gone out: before a line on another descriptor that
  // must follow it.
  void settle() { sink_.settle(); }

  std::int64_t differences() const { return differences_; }

 private:
  // The longest line of each format, as its writer lays it out. Offsets and counts are
  // non-negative 64-bit numbers: at most 19 decimal digits, 16 hexadecimal ones.
  static constexpr std::size_t decimal_room = std::numeric_limits<std::int64_t>::digits10 + 1;
  static constexpr std::size_t hex_room = (std::numeric_limits<std::int64_t>::digits + 3) / 4;
  // "offset hex x1 x2", the byte values as two hexadecimal digits each.
  static constexpr std::size_t plain_room = decimal_room + 1 + hex_room + sizeof " FF FF\n" - 1;
  // "first last count"
  static constexpr std::size_t ranges_room = 3 * decimal_room + sizeof "  \n" - 1;
  static constexpr std::size_t json_room =
      sizeof "{\"offset\":,\"file1\":255,\"file2\":255}\n" - 1 + decimal_room;
  // Room for any line: a line is written into the block only while this much is left, so
  // that it never runs past the block's end.
  static constexpr std::size_t line_room = std::max({plain_room, ranges_room, json_room});
  static_assert(decimal_room == 19 && hex_room == 16);
  static_assert(line_room == ranges_room && line_room == 60);
  // A JSON record that also gives both files' offsets.
  static constexpr std::size_t offsets_json_room =
      json_room + sizeof ",\"file1_offset\":,\"file2_offset\":" - 1 + 2 * decimal_room;
  static constexpr std::size_t offsets_line_room = std::max(line_room, offsets_json_room);

  static std::size_t plain_line(std::int64_t offset, unsigned char x1, unsigned char x2, char* out);
  static std::size_t json_line(std::int64_t offset, unsigned char x1, unsigned char x2, char* out);
  std::size_t json_line_with_file_offsets(std::int64_t offset, unsigned char x1, unsigned char x2);
  // For the lines of a run from line i of count: flushes a block that may not hold one
  // more, then returns the end of the lines that surely fit before the block is full.
  std::int64_t lines_that_fit(std::int64_t i, std::int64_t count);
  void start_run(std::int64_t offset);
  void close_run();

  Format format_;
  device::OutputSink& sink_;
  std::string buffer_;  // block_size bytes, the first used_ of them lines
  std::size_t used_ = 0;
  std::int64_t differences_ = 0;
  bool skips_given_ = false;
  std::int64_t skip1_ = 0;
  std::int64_t skip2_ = 0;
  std::int64_t run_first_ = -1;  // -1: no run open
  std::int64_t run_last_ = -1;
};

// Every difference goes to the listing but the one at the offset one past the shorter
// file's end, where that file has no byte: the end of file is told apart.
class ListedFindings final : public Findings {
 public:
  ListedFindings(Listing& listing, std::int64_t unlisted_offset)
      : listing_(listing), unlisted_offset_(unlisted_offset) {}
  Flow difference(std::int64_t offset, unsigned char x1, unsigned char x2) override {
    if (offset == unlisted_offset_) return Flow::go_on;
    count_one();
    listing_.put_difference(offset, x1, x2);
    return Flow::go_on;
  }
  Flow differing_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
                     std::int64_t count, std::int64_t& taken) override {
    taken = count;
    std::int64_t before = count;  // the differences before the unlisted offset
    if (unlisted_offset_ >= offset && unlisted_offset_ - offset < count)
      before = unlisted_offset_ - offset;
    // Counted first: a reader that goes while they are written leaves them found.
    count_many(before < count ? count - 1 : count);
    if (before > 0) listing_.put_run(offset, x1, x2, before);
    if (before + 1 < count)
      listing_.put_run(offset + before + 1, x1 + before + 1, x2 + before + 1, count - before - 1);
    return Flow::go_on;
  }
  void shorter_file_ends(std::int64_t offset) override { unlisted_offset_ = offset; }
  // A listing is for scripts, whose runs read no keys.
  bool takes_runs() const override { return true; }

 private:
  Listing& listing_;
  std::int64_t unlisted_offset_;
};

// Flushes a listing from the scan's passes as device::FlushPacer paces it; a run of ranges
// goes out once a pass is past its end.
class ListingFlush final : public ScanObserver {
 public:
  static constexpr std::int64_t interval_ms = device::FlushPacer::interval_ms;
  static constexpr std::int64_t passes_per_clock_check = device::FlushPacer::passes_per_clock_check;

  ListingFlush(Listing& listing, device::Clock clock)
      : listing_(listing), pacer_(std::move(clock)) {}

  // Called once a pass with the offset reached: most calls only count.
  void reached(std::int64_t offset) override {
    if (!pacer_.due()) return;
    listing_.passed(offset);
    listing_.flush();
  }

 private:
  Listing& listing_;
  device::FlushPacer pacer_;
};

}  // namespace report
