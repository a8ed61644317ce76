/*
 * Checks the escaping of error text and the lines built from it. A table of inputs runs through
 * safe_text alone, then one test sends a message and the help hint through ErrorLines into a sink
 * held in memory.
 */
#include "report/error_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "device/string_sink_test_support.h"

namespace report {
namespace {

struct SafeCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  // A std::string, since one case holds a NUL byte, at which a plain C string would end.
  std::string text;
  std::string shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SafeCase.
void PrintTo(const SafeCase& c, std::ostream* os) {
  *os << c.name;
}

class SafeTextTest : public testing::TestWithParam<SafeCase> {};

TEST_P(SafeTextTest, ControlBytesAreEscapedAndTextKept) {
  EXPECT_EQ(safe_text(GetParam().text), GetParam().shown);
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x9b2" would be
// one value too large for a char.
INSTANTIATE_TEST_SUITE_P(
    Texts, SafeTextTest,
    testing::Values(
        SafeCase{"Printable", "cannot open 'my file~.txt'", "cannot open 'my file~.txt'"},
        SafeCase{"EscapeSequence", "\x1b[2J", "\\x1b[2J"},
        SafeCase{"EveryC0ControlAndDel", std::string("\0\t\n\r\x1f\x7f", 6),
                 "\\x00\\x09\\x0a\\x0d\\x1f\\x7f"},
        SafeCase{"Utf8Kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                 "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        SafeCase{"RawC1Control",
                 "a\x9b"
                 "2Jb",
                 "a\\x9b2Jb"},
        // A C1 control that is a character is written as one.
        SafeCase{"Utf8EncodedC1Control",
                 "a\xc2\x9b"
                 "2J",
                 "a\\u009B2J"},
        SafeCase{"BidirectionalControls",
                 "a\xe2\x80\xae"
                 "b\xe2\x81\xa6\xd8\x9c",
                 "a\\u202Eb\\u2066\\u061C"},
        SafeCase{"ZeroWidthCharacters", "\xe2\x80\x8bx\xef\xbb\xbf", "\\u200Bx\\uFEFF"},
        // Their neighbours are text: a hyphen, a narrow no-break space, a word joiner.
        SafeCase{"NeighboursAreText", "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa0",
                 "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa0"},
        SafeCase{"NoBreakSpaceIsText", "a\xc2\xa0z", "a\xc2\xa0z"},
        SafeCase{"Latin1Byte", "caf\xe9", "caf\\xe9"},
        SafeCase{"OverlongAndSurrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
        SafeCase{"CutShortAtTheEnd", "x\xe2\x82", "x\\xe2\\x82"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorLinesTest, EachLineIsSafeAndEndsInLf) {
  device::StringSink sink;
  ErrorLines errors(sink);
  // The LF that ends the line is added after the escaping, or it would come out as \x0a.
  errors.put("cannot open '\x1b]0;x\a': No such file or directory");
  errors.put_try_help();
  EXPECT_EQ(sink.bytes,
            "duoscan: cannot open '\\x1b]0;x\\x07': No such file or directory\n"
            "Try 'duoscan --help'.\n");
}

}  // namespace
}  // namespace report
