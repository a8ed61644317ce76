// The narrowing scan: both files walked together over the range in windows of 10000
// bytes, equal stretches skipped in blocks, single bytes looked at only at the front of
// a window whose first 100 bytes differ. Where both files have a hole (or have ended),
// the windows there read as zeros in both and are not read at all: each is passed as the
// whole-window step it would take, with its poll. The holes are asked about afresh before
// each such skip, so that data written into one meanwhile is read.
#pragma once

#include <cstdint>

#include "compare/file_access.h"
#include "compare/range.h"
#include "device/console.h"
#include "device/keyboard.h"
#include "report/listing.h"
#include "report/pager.h"
#include "report/status_line.h"

namespace compare {

// How far the window moves when its first `equal_prefix` bytes are equal, or 0 when the
// first 100 bytes differ and need a byte scan.
std::int64_t ladder_step(std::size_t equal_prefix);

// Takes the differing bytes the scan finds, in increasing order of offset.
class Findings {
 public:
  virtual ~Findings() = default;
  // One differing offset: go_on, or how the scan ends.
  virtual report::Flow difference(std::int64_t offset, unsigned char x1, unsigned char x2) = 0;
  // The scan has compared the whole range.
  virtual void range_done() {}
  // How many differences have been delivered.
  std::int64_t count() const { return count_; }

 protected:
  void count_one() { ++count_; }

 private:
  std::int64_t count_ = 0;
};

// The classic report: a difference line for each, counted by the page check, which may
// pause; "No differences encountered ..." at the end of a range without one.
class ReportedFindings final : public Findings {
 public:
  ReportedFindings(device::Console& console, report::Pager& pager)
      : console_(console), pager_(pager) {}
  report::Flow difference(std::int64_t offset, unsigned char x1, unsigned char x2) override;
  void range_done() override;

 private:
  device::Console& console_;
  report::Pager& pager_;
};

// Only whether the files differ: the first difference ends the scan.
class FirstFinding final : public Findings {
 public:
  report::Flow difference(std::int64_t, unsigned char, unsigned char) override {
    count_one();
    return report::Flow::stopped;
  }
};

struct ScanContext {
  ComparedFiles& files;
  device::Console& console;  // for the abort lines
  device::Keyboard& keyboard;
  Findings& findings;
  report::StatusLine* status = nullptr;           // told where each pass has come to; null: none
  report::ListingFlush* listing_flush = nullptr;  // the same; null: none
};

// How a scan ended, and where: every offset of the range before offset has been compared.
struct ScanEnd {
  report::Flow flow = report::Flow::range_done;  // never go_on
  std::int64_t offset = 0;
};

// Runs to the end of the range, an abort, the end of redirected input, or until the
// findings stop it. A failed read throws FileError.
ScanEnd scan(const ScanContext& context, const Range& range);

}  // namespace compare
