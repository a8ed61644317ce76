// The process around a run: the console and keyboard chosen for standard output and
// standard input as they are.
#pragma once

#include <functional>
#include <string_view>

#include "platform/terminal_session.h"
#include "run/run.h"

namespace run {

// Runs duoscan on the process's own arguments and streams; returns the exit status.
int run_program(int argc, char** argv);

// run_sequence with one more way out: an exception that escapes the run, a fault that no
// part of it expects, ends it as other fatal failures do, as trouble: through the fatal
// report "Internal error in run_sequence", or for a run for scripts the error line
// "internal error". A failed check (platform/verify.h) names its place instead:
// "Internal error in scan.cpp:120".
RunOutcome run_sequence_guarded(const Arguments& arguments, const RunIo& io);

// What is told when a fault escapes even the run's own report, or comes before the run has
// a console: the bytes, the descriptor they go to, and the exit status.
struct LastReport {
  int fd;
  std::string_view text;
  int status;
};
LastReport last_report(const Options& options);

// Returns the status that `run` returns, having given the terminal back, however the run
// ends; when an exception escapes it, last.text is written to last.fd as it stands and the
// status is last.status.
int end_every_way(platform::TerminalSession& terminal, const LastReport& last,
                  const std::function<int()>& run);

}  // namespace run
