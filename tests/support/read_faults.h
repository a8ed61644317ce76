// The environment entries that load the read fault library into duoscan: reads that fail
// from an offset on, reads that are slow, or a stop at a read (see read_fault_preload.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#ifndef READ_FAULT_PRELOAD
#error "READ_FAULT_PRELOAD must name the library that makes reads slow or failing"
#endif

namespace e2e {

// Every read that starts at or past from_offset fails with error.
inline std::vector<std::string> failing_reads(int error, std::int64_t from_offset) {
  return {std::string("LD_PRELOAD=") + READ_FAULT_PRELOAD,
          "READ_FAILURE=" + std::to_string(error) + "@" + std::to_string(from_offset)};
}

// Reads of pipes fail with error once they have given count bytes.
inline std::vector<std::string> failing_pipe_reads(int error, std::int64_t count) {
  return {std::string("LD_PRELOAD=") + READ_FAULT_PRELOAD,
          "PIPE_FAILURE=" + std::to_string(error) + "@" + std::to_string(count)};
}

// Every read first waits delay_ms.
inline std::vector<std::string> slow_reads(int delay_ms) {
  return {std::string("LD_PRELOAD=") + READ_FAULT_PRELOAD,
          "READ_DELAY_MS=" + std::to_string(delay_ms)};
}

// The first read at or past offset stops duoscan (SIGSTOP) until it is continued.
inline std::vector<std::string> stop_reading_at(std::int64_t offset) {
  return {std::string("LD_PRELOAD=") + READ_FAULT_PRELOAD, "READ_STOP=" + std::to_string(offset)};
}

// The same at the first data seek (the question about holes) at or past offset.
inline std::vector<std::string> stop_seeking_at(std::int64_t offset) {
  return {std::string("LD_PRELOAD=") + READ_FAULT_PRELOAD, "SEEK_STOP=" + std::to_string(offset)};
}

}  // namespace e2e
