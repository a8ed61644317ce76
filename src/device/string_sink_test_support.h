// An output sink for tests: keeps every byte the console writes, in order.
#pragma once

#include <string>

#include "device/console.h"

namespace device {

class StringSink final : public OutputSink {
 public:
  void write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

}  // namespace device
