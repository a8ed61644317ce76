// The errors of a run that writes no classic report: one line each on standard error,
// "duoscan: " and what went wrong, as the shell's own tools write them.
#pragma once

#include <string_view>

#include "report/console.h"

namespace report {

class ErrorLines {
 public:
  // sink is standard error, or a test's capture.
  explicit ErrorLines(OutputSink& sink) : sink_(sink) {}
  // One line, written at once.
  void put(std::string_view text);
  // The line that follows an error of the command line.
  void put_try_help();

 private:
  OutputSink& sink_;
};

}  // namespace report
