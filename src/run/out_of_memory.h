// A failed allocation ends the run with the fatal report "Out of memory". The report is
// made in the new handler, where nothing may be allocated and nothing can be unwound:
// what it writes through and what it gives back are set aside before.
#pragma once

#include "platform/terminal_session.h"
#include "run/run.h"

namespace run {

// From here on a failed allocation ends the process: the fatal report, the terminal
// given back as found, exit status 0 unless told otherwise.
void end_on_out_of_memory(platform::TerminalSession& terminal);

// Once the options are known: a run for scripts tells a failed allocation as one error
// line on standard error, and the process ends with this exit status.
void tell_out_of_memory_as(bool error_line, int exit_status);

// While it lives, the report goes through the run's console and, when interactive,
// waits for a key; before, it is written straight to standard output.
class OutOfMemoryReportThrough {
 public:
  explicit OutOfMemoryReportThrough(const RunIo& io);
  ~OutOfMemoryReportThrough();
  OutOfMemoryReportThrough(const OutOfMemoryReportThrough&) = delete;
  OutOfMemoryReportThrough& operator=(const OutOfMemoryReportThrough&) = delete;
};

}  // namespace run
