// The process around a run: the console and keyboard chosen for standard output and
// standard input as they are.
#pragma once

namespace run {

// Runs duoscan on the process's own arguments and streams; returns the exit status.
int run_program(int argc, char** argv);

}  // namespace run
