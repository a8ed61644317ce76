#include "report/reported_findings.h"

#include "report/difference_line.h"

namespace report {

Flow ReportedFindings::difference(std::int64_t offset, unsigned char x1, unsigned char x2) {
  // Counted first: a reader that goes during the line leaves it found all the same.
  count_one();
  put_difference_line(console_, offset, x1, x2);
  return pager_.page_check();
}

void ReportedFindings::range_done() {
  if (count() == 0) console_.put_line("No differences encountered ...");
}

}  // namespace report
