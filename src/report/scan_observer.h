// What follows a scan while it runs: each difference it finds, where its passes have come
// to, the stretches it passes over unread, and how it ended. The run builds the observers
// (the status line, a listing's flush, the views) and hands them to the scan, which names
// none of them.
#pragma once

#include <cstdint>
#include <vector>

#include "report/flow.h"

namespace report {

class ScanObserver {
 public:
  virtual ~ScanObserver() = default;

  // Whether difference() is wanted. An observer that only follows the passes spares the
  // scan a call for each differing byte.
  virtual bool wants_differences() const { return false; }
  // A differing offset with the two bytes there; offsets come in increasing order.
  virtual void difference(std::int64_t /*offset*/, unsigned char /*x1*/, unsigned char /*x2*/) {}
  // count differing bytes from offset on, in one call: x1[i] != x2[i] for each i, the
  // bytes valid only during the call. A run of differences may come in several calls, one
  // after the other. By default one difference() each; an observer that needs only where
  // the differences lie takes the run whole, at the cost of one call.
  virtual void differing_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
                             std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
      difference(offset + i, x1[i], x2[i]);
  }
  // Whether compared() is wanted: the views that count or show the bytes themselves.
  virtual bool wants_bytes() const { return false; }
  // The length offsets from `from` on have been compared, bytes1 and bytes2 holding both
  // files' bytes there (for the call only); the stretches come in increasing order, each
  // after the differences in it. equal: the scan found them all equal.
  virtual void compared(std::int64_t /*from*/, std::int64_t /*length*/,
                        const unsigned char* /*bytes1*/, const unsigned char* /*bytes2*/,
                        bool /*equal*/) {}
  // A stream has ended, and with it the shorter file, at offset: from there on one file
  // has no byte. Told once the scan learns it, before any stretch past it.
  virtual void shorter_file_ends(std::int64_t /*offset*/) {}
  // Every offset below offset has been compared or passed over. Called once a pass.
  virtual void reached(std::int64_t /*offset*/) {}
  // The offsets from `from` up to `to` (not included) lie where both files have a hole or
  // have ended: nothing was read there, and both read as zeros.
  virtual void passed_holes(std::int64_t /*from*/, std::int64_t /*to*/) {}
  // The offsets from `from` up to `to` (not included) were compared and are all equal, but
  // their bytes were not read here: the file layer knew them alike in both files (digests
  // that agree). Counted as compared(), with no difference; the stretches come in order
  // with those of compared(). An observer that shows the bytes has none to show.
  virtual void passed_equal(std::int64_t /*from*/, std::int64_t /*to*/) {}
  // The scan is over, however it ended: how, and the offset below which every offset of
  // the range was compared. Called once. Flow::failed: a read failed, a file was cut or
  // the output's reader went, and the run tells why after this call.
  virtual void ended(Flow /*flow*/, std::int64_t /*offset*/) {}
};

// Tells each of its observers in turn, in the order they were added; only those that
// want the differences hear of them, and only those that want the bytes of them.
class ScanObservers final : public ScanObserver {
 public:
  void add(ScanObserver& observer) {
    all_.push_back(&observer);
    if (observer.wants_differences()) counting_.push_back(&observer);
    if (observer.wants_bytes()) reading_.push_back(&observer);
  }
  bool empty() const { return all_.empty(); }

  bool wants_differences() const override { return !counting_.empty(); }
  void difference(std::int64_t offset, unsigned char x1, unsigned char x2) override {
    for (ScanObserver* observer : counting_)
      observer->difference(offset, x1, x2);
  }
  void differing_run(std::int64_t offset, const unsigned char* x1, const unsigned char* x2,
                     std::int64_t count) override {
    for (ScanObserver* observer : counting_)
      observer->differing_run(offset, x1, x2, count);
  }
  bool wants_bytes() const override { return !reading_.empty(); }
  void compared(std::int64_t from, std::int64_t length, const unsigned char* bytes1,
                const unsigned char* bytes2, bool equal) override {
    for (ScanObserver* observer : reading_)
      observer->compared(from, length, bytes1, bytes2, equal);
  }
  void shorter_file_ends(std::int64_t offset) override {
    for (ScanObserver* observer : all_)
      observer->shorter_file_ends(offset);
  }
  void reached(std::int64_t offset) override {
    for (ScanObserver* observer : all_)
      observer->reached(offset);
  }
  void passed_holes(std::int64_t from, std::int64_t to) override {
    for (ScanObserver* observer : all_)
      observer->passed_holes(from, to);
  }
  void passed_equal(std::int64_t from, std::int64_t to) override {
    for (ScanObserver* observer : all_)
      observer->passed_equal(from, to);
  }
  void ended(Flow flow, std::int64_t offset) override {
    for (ScanObserver* observer : all_)
      observer->ended(flow, offset);
  }

 private:
  std::vector<ScanObserver*> all_;
  std::vector<ScanObserver*> counting_;
  std::vector<ScanObserver*> reading_;
};

}  // namespace report
