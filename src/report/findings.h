// Who takes the differences a scan finds and says whether it goes on: the classic report
// (which may pause or end at a key), a listing for scripts, or the first one alone.
#pragma once

#include <cstdint>

#include "report/flow.h"

namespace report {

// Takes the differing bytes the scan finds, in increasing order of offset.
class Findings {
 public:
  virtual ~Findings() = default;
  // Whether the differences are wanted one by one. When neither the findings nor an
  // observer want them, the scan compares whole windows and leaves the counting to the
  // observers of the compared bytes.
  virtual bool wants_differences() const { return true; }
  // One differing offset: go_on, or how the scan ends.
  virtual Flow difference(std::int64_t offset, unsigned char x1, unsigned char x2) = 0;
  // count differing bytes from offset on (x1[i] != x2[i] for each i; the bytes hold only
  // during the call). Returns go_on, or how the scan ends; taken becomes how many of them
  // were taken, the last of them the one that ended it. By default one difference() each.
  virtual Flow differing_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
                             std::int64_t count, std::int64_t& taken);
  // Whether the differences may come as runs found in whole windows, a pass a window,
  // instead of byte scans: for findings that read no keys (a run for scripts), where only
  // the differences and their order matter, not how many polls came between them.
  virtual bool takes_runs() const { return false; }
  // Whether taking a difference may wait for a key (a page pause). Findings that never
  // wait let the scan make the polls of many bytes at once, before it hands them over.
  virtual bool may_wait() const { return false; }
  // The scan has compared the whole range.
  virtual void range_done() {}
  // A stream has turned out to end first, at offset: any difference there is the other
  // file's byte where this one has none.
  virtual void shorter_file_ends(std::int64_t /*offset*/) {}
  // How many differences have been delivered.
  std::int64_t count() const { return count_; }

 protected:
  void count_one() { ++count_; }
  void count_many(std::int64_t count) { count_ += count; }

 private:
  std::int64_t count_ = 0;
};

inline Flow Findings::differing_run(std::int64_t offset, const unsigned char* x1,
                                    const unsigned char* x2, std::int64_t count,
                                    std::int64_t& taken) {
  for (taken = 0; taken < count;) {
    Flow flow = difference(offset + taken, x1[taken], x2[taken]);
    ++taken;
    if (flow != Flow::go_on) return flow;
  }
  return Flow::go_on;
}

// Only whether the files differ: the first difference ends the scan.
class FirstFinding final : public Findings {
 public:
  Flow difference(std::int64_t, unsigned char, unsigned char) override {
    count_one();
    return Flow::stopped;
  }
};

// A run whose views read the compared bytes themselves (a map, the side-by-side rows):
// no difference is taken one by one.
class NoFindings final : public Findings {
 public:
  bool wants_differences() const override { return false; }
  Flow difference(std::int64_t, unsigned char, unsigned char) override { return Flow::go_on; }
};

}  // namespace report
