// The end that another host's duoscan starts over the remote shell: it serves the one file
// it was started for, read-only, answering digest and read requests in their order, and
// ends when the link does.
#pragma once

#include <string>

namespace compare {

// Greets, opens path and tells its length (or why it cannot be opened), then answers the
// requests read from in on out until in ends. Returns the exit status: 0 when the link
// ended, 2 when a request was malformed or the answer could not be written.
int serve_file(const std::string& path, int in, int out);

}  // namespace compare
