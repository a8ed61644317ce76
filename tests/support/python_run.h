// Runs a short Python program beside a test, for what a test checks best with a real
// parser (JSON, say).
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct PythonResult {
  bool ok = false;     // python3 ran and exited with status 0
  std::string output;  // what it wrote on standard output and standard error, in order
};

// python3 -c script with these arguments, started without a shell, its input /dev/null.
PythonResult run_python(const std::string& script, const std::vector<std::string>& arguments);

}  // namespace e2e
