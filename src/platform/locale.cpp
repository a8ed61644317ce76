/*
 * Answers from the environment whether text is UTF-8, how many cells its characters take, and
 * whether colour and control sequences are wanted. The two character functions switch LC_CTYPE
 * while they run and then put it back; setlocale acts on the whole process, so no other thread may
 * depend on the locale meanwhile.
 */
#include "platform/locale.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/unsafe_characters.h"

namespace platform {

namespace {

// Whether the locale's name says UTF-8: for a locale that is named but not installed.
bool named_utf8() {
  // The first variable that is set and not empty decides, in setlocale's own order: LC_ALL=C with
  // LANG=en_US.UTF-8 gives false.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    return ::strcasestr(value, "utf-8") || ::strcasestr(value, "utf8");
  }
  return false;
}

// The environment's character set in force while it lives; the process's own "C" again
// afterwards.
class EnvironmentCharacters {
 public:
  EnvironmentCharacters() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because a later setlocale call may overwrite the string behind the pointer.
    before_ = current ? current : "C";
    installed_ = std::setlocale(LC_CTYPE, "") != nullptr;
  }
  ~EnvironmentCharacters() { (void)std::setlocale(LC_CTYPE, before_.c_str()); }
  EnvironmentCharacters(const EnvironmentCharacters&) = delete;
  EnvironmentCharacters& operator=(const EnvironmentCharacters&) = delete;

  bool installed() const { return installed_; }

 private:
  std::string before_;
  bool installed_ = false;
};

}  // namespace

bool colour_refused() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

bool locale_uses_utf8() {
  EnvironmentCharacters characters;
  if (!characters.installed()) return named_utf8();
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0);
}

std::vector<TextPiece> locale_text_pieces(std::string_view text) {
  EnvironmentCharacters characters;
  // The destructor of characters undoes this switch too, as it restores the name saved before
  // either.
  if (!characters.installed() && named_utf8()) (void)std::setlocale(LC_CTYPE, "C.UTF-8");
  std::vector<TextPiece> pieces;
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < text.size()) {
    wchar_t character = 0;
    std::size_t size = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
    std::int64_t columns = -1;
    if (size == static_cast<std::size_t>(-1) || size == static_cast<std::size_t>(-2)) {
      // A failed conversion leaves the state unusable, so it starts afresh one byte on: E6 97 cut
      // short gives two pieces of {1, -1}.
      state = std::mbstate_t{};
      size = 1;
    } else {
      if (size == 0) size = 1;  // a NUL
      if (!unsafe_to_show(static_cast<char32_t>(character))) columns = ::wcwidth(character);
    }
    if (columns < 0) {
      // One piece for each byte keeps the sizes adding up to the text's: E2 80 AE gives three.
      for (std::size_t i = 0; i < size; ++i)
        pieces.push_back({1, -1});
    } else {
      pieces.push_back({size, columns});
    }
    at += size;
  }
  return pieces;
}

bool terminal_takes_control_sequences() {
  const char* term = std::getenv("TERM");
  return !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace platform
