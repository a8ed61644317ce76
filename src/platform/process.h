// Process facts: the argument list, and the start-up settings every run needs (a closed
// pipe or a file-size limit must not kill the process).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program name, each as the caller passed it.
std::vector<std::string> arguments(int argc, char** argv);

// Points standard input, output and error at /dev/null where the process was started
// without them, so that no file opened later takes their place. A write to one that was
// closed still fails (EBADF), as it would have.
void fill_closed_standard_descriptors();

// Whether standard descriptor fd (0, 1 or 2) was closed when the process started, before
// fill_closed_standard_descriptors put /dev/null there: a name for it ("-", /dev/stdin)
// names nothing to read.
bool standard_descriptor_was_closed(int fd);

// Writes fail with an error instead of raising a signal that ends the process: EPIPE on a
// closed pipe instead of SIGPIPE, EFBIG past the file-size limit instead of SIGXFSZ.
void ignore_output_signals();

}  // namespace platform
