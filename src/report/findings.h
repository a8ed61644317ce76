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
  // One differing offset: go_on, or how the scan ends.
  virtual Flow difference(std::int64_t offset, unsigned char x1, unsigned char x2) = 0;
  // The scan has compared the whole range.
  virtual void range_done() {}
  // How many differences have been delivered.
  std::int64_t count() const { return count_; }

 protected:
  void count_one() { ++count_; }

 private:
  std::int64_t count_ = 0;
};

// Only whether the files differ: the first difference ends the scan.
class FirstFinding final : public Findings {
 public:
  Flow difference(std::int64_t, unsigned char, unsigned char) override {
    count_one();
    return Flow::stopped;
  }
};

}  // namespace report
