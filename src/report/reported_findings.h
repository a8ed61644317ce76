// The differences of a classic run: a difference line for each, counted by the page check,
// which may pause; "No differences encountered ..." at the end of a range without one.
#pragma once

#include <cstdint>

#include "device/console.h"
#include "report/findings.h"
#include "report/pager.h"

namespace report {

class ReportedFindings final : public Findings {
 public:
  ReportedFindings(device::Console& console, Pager& pager) : console_(console), pager_(pager) {}
  Flow difference(std::int64_t offset, unsigned char x1, unsigned char x2) override;
  // Without a page length nothing waits between the lines: they are put together.
  Flow differing_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
                     std::int64_t count, std::int64_t& taken) override;
  void range_done() override;
  bool may_wait() const override { return pager_.pauses(); }

 private:
  device::Console& console_;
  Pager& pager_;
};

}  // namespace report
