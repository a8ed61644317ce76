// Process facts: the argument list, and the start-up settings every run needs (a closed
// pipe must not kill the process).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program name, each as the caller passed it.
std::vector<std::string> arguments(int argc, char** argv);

// Points standard input, output and error at /dev/null where the process was started
// without them, so that no file opened later takes their place.
void fill_closed_standard_descriptors();

// Writes to a closed pipe then fail with EPIPE instead of raising SIGPIPE.
void ignore_broken_pipe();

}  // namespace platform
