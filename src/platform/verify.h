// Checks that hold in every build, unlike assert: a check that fails throws CheckFailure,
// which names the file and line of the check, and the run ends through its fatal report.
#pragma once

#include <cstddef>
#include <exception>
#include <source_location>
#include <string_view>

namespace platform {

class CheckFailure final : public std::exception {
 public:
  explicit CheckFailure(const std::source_location& where);
  const char* what() const noexcept override { return place_; }
  // "file.cpp:line", the file without its folders. Made when thrown, so that reporting it
  // allocates nothing.
  std::string_view place() const { return place_; }

 private:
  char place_[96];
};

[[noreturn, gnu::cold, gnu::noinline]] void fail_check(const std::source_location& where);

inline void verify(bool holds,
                   const std::source_location& where = std::source_location::current()) {
  if (!holds) [[unlikely]]
    fail_check(where);
}

}  // namespace platform
