// The summary of a scan: the bytes compared and those passed over as holes, the bytes that
// differ and their runs, the longest run, the first and the last difference, counted from
// the stretches the scan compared; told as lines or as members of the JSON summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/poll_pacer.h"
#include "report/scan_observer.h"

namespace report {

struct SummaryCounts {
  std::int64_t compared = 0;
  std::int64_t holes = 0;  // passed over where both files have a hole, nothing read
  std::int64_t differing = 0;
  std::int64_t runs = 0;                 // of consecutive differing bytes
  std::int64_t longest_run_offset = -1;  // the first of the longest runs; -1: none
  std::int64_t longest_run_length = 0;
  std::int64_t first_difference = -1;  // -1: none
  std::int64_t last_difference = -1;
  bool operator==(const SummaryCounts&) const = default;
};

class ScanSummary final : public ScanObserver {
 public:
  // Offsets from data_end on lie past the end of the shorter file: one file has no byte
  // there, so nothing is counted. The clock times the scan, from here to its end.
  ScanSummary(std::int64_t data_end, device::Clock clock);

  bool wants_bytes() const override { return true; }
  void compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                const unsigned char* bytes2, bool equal) override;
  void passed_holes(std::int64_t from, std::int64_t to) override;
  void passed_equal(std::int64_t from, std::int64_t to) override;
  void shorter_file_ends(std::int64_t offset) override {
    if (offset < data_end_) data_end_ = offset;
  }
  void ended(Flow flow, std::int64_t offset) override;

  // The counts so far, the open run closed.
  SummaryCounts counts() const;
  std::int64_t elapsed_ms() const { return elapsed_ms_; }

 private:
  void close_run();

  std::int64_t data_end_;
  device::Clock clock_;
  std::int64_t started_ms_;
  std::int64_t elapsed_ms_ = 0;
  SummaryCounts counts_;
  std::int64_t run_from_ = -1;  // the open run, [run_from_, run_to_); -1: none
  std::int64_t run_to_ = -1;
};

// part of whole as a percentage with two decimals, rounded down ("22.91%"): 100.00% only
// when all differ.
std::string share_text(std::int64_t part, std::int64_t whole);

// What the summary tells beside the counts.
struct SummaryFacts {
  std::int64_t file1_length = 0;  // -1: not known
  std::int64_t file2_length = 0;
  std::int64_t elapsed_ms = 0;
};

// "Summary" and a line for each total, "label: value", without line ends.
std::vector<std::string> summary_lines(const SummaryCounts& counts, const SummaryFacts& facts);

// The same as members added to the JSON summary line (",\"compared\":...").
std::string summary_json_fields(const SummaryCounts& counts, const SummaryFacts& facts);

}  // namespace report
