#include "platform/cursor_report.h"

#include <cstddef>

namespace platform {

std::optional<CursorPosition> cut_cursor_report(std::string& bytes) {
  for (std::size_t start = bytes.find('\x1b'); start != std::string::npos;
       start = bytes.find('\x1b', start + 1)) {
    std::size_t i = start + 1;
    if (i >= bytes.size() || bytes[i] != '[') continue;
    ++i;
    std::int64_t numbers[2] = {0, 0};
    bool ok = true;
    for (int n = 0; n < 2 && ok; ++n) {
      std::size_t digits = 0;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && digits < 6) {
        numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
        ++i;
        ++digits;
      }
      char expected = n == 0 ? ';' : 'R';
      ok = digits > 0 && i < bytes.size() && bytes[i] == expected;
      ++i;
    }
    if (!ok) continue;
    bytes.erase(start, i - start);
    return CursorPosition{Row(numbers[0]), Column(numbers[1])};
  }
  return std::nullopt;
}

}  // namespace platform
