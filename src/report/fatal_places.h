// Where in the program a fatal failure arose: the words after "in" in the fatal report.
// They are report text, read by the user, so they are kept here in one list. (A failed
// check names its file and line instead: platform/verify.h.)
#pragma once

#include <string_view>

namespace report::fatal_place {

// A switch value that cannot be held.
constexpr std::string_view read_switches = "read_switches";
// A failed measurement or read of one file, followed by " of FILE1" or " of FILE2".
constexpr std::string_view file_length = "file_length";
constexpr std::string_view read_window = "read_window";
// A failed allocation: before the run has its console, or during the run.
constexpr std::string_view run_program = "run_program";
constexpr std::string_view run_sequence = "run_sequence";

}  // namespace report::fatal_place
