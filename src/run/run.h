// The run from its first line to its end: banner, words, files, switches, header lines,
// range and scan, and the two ways out, finish and the fatal error report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compare/file_access.h"
#include "report/console.h"
#include "report/keyboard.h"

namespace run {

struct RunIo {
  report::Console& console;
  report::Keyboard& keyboard;
  compare::FileLayer& files;
  // Standard input and output are both the terminal: the fatal report waits for a key.
  bool interactive;
};

// One whole run. Returns when the run has ended; the exit status is 0 on every way out.
void run_sequence(const std::vector<std::string>& arguments, const RunIo& io);

// The fatal error report: its lines, then, when interactive, the wait for a key. The
// caller closes the files. Nothing on this path allocates, so that it serves a failed
// allocation too.
void put_fatal_report(const RunIo& io, std::string_view message, std::string_view place);

}  // namespace run
