#include "platform/verify.h"

#include <algorithm>
#include <charconv>

namespace platform {

CheckFailure::CheckFailure(const SourcePlace& where) {
  std::string_view file = where.file_name;
  file.remove_prefix(file.find_last_of('/') + 1);
  // Room for the line number and the closing zero; a longer name keeps its start.
  constexpr std::size_t line_room = 1 + 10 + 1;
  std::size_t name_length = std::min(file.size(), sizeof place_ - line_room);
  char* end = std::copy_n(file.data(), name_length, place_);
  *end++ = ':';
  end = std::to_chars(end, place_ + sizeof place_ - 1, where.line).ptr;
  *end = '\0';
}

void fail_check(const SourcePlace& where) {
  throw CheckFailure(where);
}

}  // namespace platform
