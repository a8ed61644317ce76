// Switch values as typed: any text either reads as a finite number or fails with one of
// the two messages, and the whole number of a value agrees with it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/read_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = run::read_number(text);
  } catch (const run::NumberError& error) {
    std::string message = error.what();
    if (message != "Overflow" && message != "Type mismatch") std::abort();
    return 0;
  }
  if (!std::isfinite(value)) std::abort();
  try {
    std::int64_t whole = run::whole_number(value);
    if (std::fabs(static_cast<double>(whole) - value) > 0.5) std::abort();
  } catch (const run::NumberError& error) {
    if (std::string(error.what()) != "Overflow") std::abort();
    if (std::fabs(value) < 9.2e18) std::abort();
  }
  return 0;
}
