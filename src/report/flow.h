// How a step of a run ended, and what a key means to a running scan: ESC aborts with the
// abort lines, the end of the key input ends the run.
#pragma once

namespace device {
class Console;
}

namespace report {

// How a step of the run ended: go on, or the run is over and why. stopped: whoever takes
// the differences has all it needs (the first one tells that the files differ). failed:
// the scan could not go on (a read failed, a file was cut, the output's reader went); only
// its observers are told so, while the exception that says why goes on to the run.
enum class Flow { go_on, range_done, aborted, input_ended, stopped, failed };

// Writes the abort lines; the caller then ends the run.
Flow abort_run(device::Console& console);

// What a poll means for the scan: ESC aborts (after the abort lines), the end of the
// input ends the run, anything else is ignored.
Flow react_to_key(device::Console& console, int key_code);

}  // namespace report
