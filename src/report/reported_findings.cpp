#include "report/reported_findings.h"

#include "report/difference_line.h"

namespace report {

Flow ReportedFindings::difference(std::int64_t offset, unsigned char x1, unsigned char x2) {
  // Counted first: a reader that goes during the line leaves it found all the same.
  count_one();
  put_difference_line(console_, offset, x1, x2);
  return pager_.page_check();
}

Flow ReportedFindings::differing_run(std::int64_t offset, const unsigned char* x1,
                                     const unsigned char* x2, std::int64_t count,
                                     std::int64_t& taken) {
  if (pager_.pauses()) return Findings::differing_run(offset, x1, x2, count, taken);
  // Counted first, as one by one.
  count_many(count);
  taken = count;
  put_difference_lines(console_, offset, x1, x2, count);
  return Flow::go_on;
}

void ReportedFindings::range_done() {
  if (count() == 0) console_.put_line("No differences encountered ...");
}

}  // namespace report
