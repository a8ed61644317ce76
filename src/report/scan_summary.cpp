/*
 * Counts compared bytes, holes and runs of differing bytes from the stretches a scan reports, and
 * turns the totals into text or JSON members. A run may go on from one stretch into the next, so
 * the last one stays open in run_from_ and run_to_ until equal bytes or a hole close it. This
 * relies on stretches arriving in increasing order. Offsets from data_end_ on are cut off before
 * anything is counted. The elapsed time is set by ended(), so it must be called before the time is
 * read for the summary.
 */
#include "report/scan_summary.h"

#include <algorithm>
#include <utility>

#include "report/byte_runs.h"
#include "report/status_line.h"

namespace report {

namespace {

std::string number(std::int64_t n) {
  return std::to_string(n);
}

}  // namespace

std::string share_text(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return "0.00%";
  // Worked in long double because part * 10000 could overflow 64 bits. For 11 of 48 this gives
  // 2291 hundredths, shown as "22.91%".
  auto hundredths = static_cast<std::int64_t>(static_cast<long double>(part) * 10000 /
                                              static_cast<long double>(whole));
  // For very large counts the division may round up to 10000; the cap keeps a part short of the
  // whole below 100%.
  if (part < whole) hundredths = std::min<std::int64_t>(hundredths, 9999);
  std::string fraction = number(hundredths % 100);
  return number(hundredths / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction + "%";
}

namespace {

// Seconds with three decimals.
std::string seconds_text(std::int64_t ms) {
  std::string fraction = number(ms % 1000);
  // Pads on the left: 2005 ms leaves "5", which becomes "2.005". ms must not be negative, or the
  // sign would take up one of the three places; ended() keeps it at 0 or more.
  return number(ms / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

// Bytes per second over the bytes covered, or -1 when the time was too short to tell.
std::int64_t rate(const SummaryCounts& counts, std::int64_t elapsed_ms) {
  if (elapsed_ms <= 0) return -1;
  // Holes count as covered: 48 bytes compared and 1000 skipped in 2000 ms make 524 bytes per
  // second.
  long double bytes = static_cast<long double>(counts.compared + counts.holes);
  return static_cast<std::int64_t>(bytes * 1000 / static_cast<long double>(elapsed_ms));
}

std::string length_text(std::int64_t length) {
  return length < 0 ? std::string("not known") : number(length);
}

std::string or_none(std::int64_t offset) {
  return offset < 0 ? std::string("none") : number(offset);
}

std::string or_null(std::int64_t offset) {
  return offset < 0 ? std::string("null") : number(offset);
}

}  // namespace

// The clock is read through the member, since the parameter has been moved from; this needs clock_
// declared before started_ms_.
ScanSummary::ScanSummary(std::int64_t data_end, device::Clock clock)
    : data_end_(data_end), clock_(std::move(clock)), started_ms_(clock_()) {}

void ScanSummary::close_run() {
  if (run_from_ < 0) return;
  ++counts_.runs;
  std::int64_t length = run_to_ - run_from_;
  // Strictly greater, so that of several runs of the same length the first stays the longest.
  if (length > counts_.longest_run_length) {
    counts_.longest_run_length = length;
    counts_.longest_run_offset = run_from_;
  }
  run_from_ = -1;
  run_to_ = -1;
}

void ScanSummary::compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                           const unsigned char* bytes2, bool equal) {
  std::int64_t count = std::min(length, data_end_ - from);
  if (count <= 0) return;
  counts_.compared += count;
  // Equal bytes need no search, but they still end a run left open by the stretch before.
  if (equal) {
    close_run();
    return;
  }
  std::int64_t i = 0;
  while (i < count) {
    std::int64_t start = next_differing(bytes1, bytes2, i, count);
    // start > i means equal bytes came first, so an open run is over. When the stretch's first
    // byte differs, start equals i and the run goes on: a run at 7 to 10 cut at 9 is counted once,
    // with length 4.
    if (start > i || start == count) close_run();
    if (start == count) break;
    std::int64_t end = next_equal(bytes1, bytes2, start, count);
    std::int64_t run_start = from + start;
    if (run_from_ < 0) {
      run_from_ = run_start;
      if (counts_.first_difference < 0) counts_.first_difference = run_start;
    }
    // Moved on for a new and a continued run alike, while run_from_ keeps the run's beginning. The
    // run stays open here, as the next stretch may extend it.
    run_to_ = from + end;
    counts_.differing += end - start;
    counts_.last_difference = from + end - 1;
    i = end;
  }
}

void ScanSummary::passed_holes(std::int64_t from, std::int64_t to) {
  std::int64_t count = std::min(to, data_end_) - from;
  if (count <= 0) return;
  counts_.holes += count;
  // Differing bytes on the two sides of a hole are separate runs, even where both touch it.
  close_run();
}

void ScanSummary::passed_equal(std::int64_t from, std::int64_t to) {
  std::int64_t count = std::min(to, data_end_) - from;
  if (count <= 0) return;
  counts_.compared += count;
  close_run();
}

void ScanSummary::ended(Flow /*flow*/, std::int64_t /*offset*/) {
  // A clock that went back gives 0 rather than a negative time.
  elapsed_ms_ = std::max<std::int64_t>(0, clock_() - started_ms_);
}

SummaryCounts ScanSummary::counts() const {
  // Closes the open run in a copy only, so the counts can be asked for in mid-scan and the run can
  // still grow afterwards.
  SummaryCounts counts = counts_;
  if (run_from_ >= 0) {
    ++counts.runs;
    if (run_to_ - run_from_ > counts.longest_run_length) {
      counts.longest_run_length = run_to_ - run_from_;
      counts.longest_run_offset = run_from_;
    }
  }
  return counts;
}

std::vector<std::string> summary_lines(const SummaryCounts& counts, const SummaryFacts& facts) {
  std::vector<std::string> lines = {"Summary"};
  lines.push_back("  bytes compared: " + number(counts.compared));
  lines.push_back("  skipped as holes: " + number(counts.holes));
  // The share is of the bytes compared; holes are left out of it.
  lines.push_back("  bytes that differ: " + number(counts.differing) + " (" +
                  share_text(counts.differing, counts.compared) + ")");
  lines.push_back("  runs of differing bytes: " + number(counts.runs));
  lines.push_back(counts.longest_run_offset < 0
                      ? std::string("  longest run: none")
                      : "  longest run: " + number(counts.longest_run_length) + " at offset " +
                            number(counts.longest_run_offset));
  lines.push_back("  first difference: " + or_none(counts.first_difference));
  lines.push_back("  last difference: " + or_none(counts.last_difference));
  lines.push_back("  file 1 length: " + length_text(facts.file1_length));
  lines.push_back("  file 2 length: " + length_text(facts.file2_length));
  std::int64_t per_second = rate(counts, facts.elapsed_ms);
  lines.push_back("  time: " + seconds_text(facts.elapsed_ms) + " s" +
                  (per_second < 0 ? std::string() : ", " + size_text(per_second) + "/s"));
  return lines;
}

std::string summary_json_fields(const SummaryCounts& counts, const SummaryFacts& facts) {
  // Starts with a comma: the text is to follow a member already written in the JSON object.
  std::string out = ",\"compared\":" + number(counts.compared);
  out += ",\"holes\":" + number(counts.holes);
  out += ",\"differing_bytes\":" + number(counts.differing);
  out += ",\"runs\":" + number(counts.runs);
  out += ",\"longest_run\":";
  out += counts.longest_run_offset < 0
             ? std::string("null")
             : "{\"offset\":" + number(counts.longest_run_offset) +
                   ",\"length\":" + number(counts.longest_run_length) + "}";
  out += ",\"first_difference\":" + or_null(counts.first_difference);
  out += ",\"last_difference\":" + or_null(counts.last_difference);
  out += ",\"milliseconds\":" + number(facts.elapsed_ms);
  std::int64_t per_second = rate(counts, facts.elapsed_ms);
  out += ",\"bytes_per_second\":" + (per_second < 0 ? std::string("null") : number(per_second));
  return out;
}

}  // namespace report
