// The narrowing scan: both files walked together over the range in windows of 10000
// bytes, equal stretches skipped in blocks, single bytes looked at only at the front of
// a window whose first 100 bytes differ.
#pragma once

#include <cstdint>

#include "compare/file_access.h"
#include "compare/range.h"
#include "report/console.h"
#include "report/keyboard.h"
#include "report/pager.h"

namespace compare {

// How far the window moves when its first `equal_prefix` bytes are equal, or 0 when the
// first 100 bytes differ and need a byte scan.
std::int64_t ladder_step(std::size_t equal_prefix);

struct ScanContext {
  ComparedFiles& files;
  report::Console& console;
  report::Keyboard& keyboard;
  report::Pager& pager;
  std::int64_t& diff_count;
};

// Runs to the end of the range, an abort, or the end of redirected input. A failed read
// throws FileError.
report::Flow scan(const ScanContext& context, const Range& range);

}  // namespace compare
