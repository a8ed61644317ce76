#include "report/reported_findings.h"

#include "report/difference_line.h"

namespace report {

Flow ReportedFindings::difference(std::int64_t offset, unsigned char x1, unsigned char x2) {
  put_difference_line(console_, offset, x1, x2);
  count_one();
  return pager_.page_check();
}

void ReportedFindings::range_done() {
  if (count() == 0) console_.put_line("No differences encountered ...");
}

}  // namespace report
