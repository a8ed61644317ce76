#include "platform/clock.h"

#include <time.h>

namespace platform {

std::int64_t steady_milliseconds() {
  // clock_gettime rather than std::chrono: it is async-signal-safe, and the signal path
  // reads this clock too.
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void sleep_milliseconds(std::int64_t ms) {
  struct timespec pause = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace platform
