// Checks that hold in every build, unlike assert: a check that fails throws CheckFailure,
// which names the file and line of the check, and the run ends through its fatal report.
#pragma once

#include <cstddef>
#include <exception>
#include <string_view>

namespace platform {

// Where a check is written: its file as compiled and its line. The compiler fills it in at
// the call (std::source_location would do, but clang 14 with libstdc++ 12 has none).
struct SourcePlace {
  const char* file_name;
  unsigned line;
};

class CheckFailure final : public std::exception {
 public:
  explicit CheckFailure(const SourcePlace& where);
  const char* what() const noexcept override { return place_; }
  // "file.cpp:line", the file without its folders. Made when thrown, so that reporting it
  // allocates nothing.
  std::string_view place() const { return place_; }

 private:
  char place_[96];
};

[[noreturn, gnu::cold, gnu::noinline]] void fail_check(const SourcePlace& where);

inline void verify(bool holds, const char* file_name = __builtin_FILE(),
                   unsigned line = __builtin_LINE()) {
  if (!holds) [[unlikely]]
    fail_check({file_name, line});
}

}  // namespace platform
