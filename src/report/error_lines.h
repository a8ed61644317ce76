// The errors of a run that writes no classic report: one line each on standard error,
// "duoscan: " and what went wrong, as the shell's own tools write them, with no byte that
// a terminal would act on.
#pragma once

#include <string>
#include <string_view>

#include "device/console.h"

namespace report {

// text as an error line shows it: valid UTF-8 as it is, but for the characters unsafe to
// show (platform/unsafe_characters.h): a control byte (0 to 31, 127) and each byte that is
// not part of valid UTF-8 as \xHH, HH its value in lower-case hexadecimal; a C1 control
// or a bidirectional or zero-width format character as \uXXXX. A name with an ESC in it
// cannot clear or retitle the terminal it is told on, nor one with U+202E reorder it.
std::string safe_text(std::string_view text);

class ErrorLines {
 public:
  // sink is standard error, or a test's capture. output, when given, is standard output:
  // what was handed to it goes out before each line, so that a line told at the end of a
  // run follows the last rows on a terminal or a pipe that shows both.
  explicit ErrorLines(device::OutputSink& sink, device::OutputSink* output = nullptr)
      : sink_(sink), output_(output) {}
  // One line, written at once, as safe_text shows it. A line that finds the reader of
  // standard error gone is dropped alone: it never ends the run.
  void put(std::string_view text);
  // The line that follows an error of the command line.
  void put_try_help();

 private:
  // Standard output has given out all it was handed.
  void settle_output();

  device::OutputSink& sink_;
  device::OutputSink* output_;
};

}  // namespace report
