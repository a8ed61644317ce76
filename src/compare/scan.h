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
#include "report/findings.h"
#include "report/flow.h"
#include "report/scan_observer.h"

namespace compare {

// How far the window moves when its first `equal_prefix` bytes are equal, or 0 when the
// first 100 bytes differ and need a byte scan.
std::int64_t ladder_step(std::size_t equal_prefix);

struct ScanContext {
  ComparedFiles& files;
  device::Console& console;  // for the abort lines
  device::Keyboard& keyboard;
  report::Findings& findings;
  report::ScanObserver* observer = nullptr;  // follows the scan; null: none
};

// How a scan ended, and where: every offset of the range before offset has been compared.
struct ScanEnd {
  report::Flow flow = report::Flow::range_done;  // never go_on
  std::int64_t offset = 0;
};

// Runs to the end of the range, an abort, the end of redirected input, or until the
// findings stop it. A failed read throws FileError, a file cut during the run FileEnded;
// the observer hears the end however the scan ends, one of those included.
ScanEnd scan(const ScanContext& context, const Range& range);

}  // namespace compare
