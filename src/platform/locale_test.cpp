#include "platform/locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

void PrintTo(const TextPiece& piece, std::ostream* os) {
  *os << "{" << piece.size << ", " << piece.columns << "}";
}

namespace {

// LC_ALL as a test sets it, put back afterwards.
class LocaleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* before = std::getenv("LC_ALL")) before_ = before;
  }
  void TearDown() override {
    if (before_) {
      ::setenv("LC_ALL", before_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  std::optional<std::string> before_;
};

struct PieceCase {
  const char* locale;
  std::string text;
  std::vector<TextPiece> pieces;
};

TEST_F(LocaleTest, TextPiecesAreCharactersOrSingleBytes) {
  const PieceCase cases[] = {
      {"C.UTF-8", "a ~", {{1, 1}, {1, 1}, {1, 1}}},
      {"C.UTF-8", "\xC3\xA9", {{2, 1}}},
      {"C.UTF-8", "\xE6\x97\xA5", {{3, 2}}},
      {"C.UTF-8", "e\xCC\x81", {{1, 1}, {2, 0}}},
      // Controls, DEL and C1 controls; a byte that is not UTF-8; a sequence cut short.
      {"C.UTF-8", "\t\x1b\x7f\xC2\x85", {{1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}}},
      {"C.UTF-8", "\xE9x", {{1, -1}, {1, 1}}},
      {"C.UTF-8", "\xE6\x97", {{1, -1}, {1, -1}}},
      {"C.UTF-8", "\xE2\x80\xAE", {{1, -1}, {1, -1}, {1, -1}}},
      // A zero-width space and a byte order mark, which hide between the letters.
      {"C.UTF-8",
       "\xE2\x80\x8B\xEF\xBB\xBF",
       {{1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}, {1, -1}}},
      {"C", "\xC3\xA9z", {{1, -1}, {1, -1}, {1, 1}}},
  };
  for (const PieceCase& c : cases) {
    ::setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(locale_text_pieces(c.text), c.pieces) << c.locale << " " << c.text.size();
  }
}

TEST_F(LocaleTest, TheProcessKeepsItsOwnLocale) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  (void)locale_text_pieces("\xC3\xA9");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
}  // namespace platform
