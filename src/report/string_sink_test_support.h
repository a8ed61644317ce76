// An output sink for tests: keeps every byte the console writes, in order.
#pragma once

#include <string>

#include "report/console.h"

namespace report {

class StringSink final : public OutputSink {
 public:
  void write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

}  // namespace report
