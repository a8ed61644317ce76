// End to end: names that hold characters a terminal obeys or that reorder the line (C1
// controls, bidirectional and zero-width format characters) are never written raw, in the
// JSON listing nor on standard error, and JSON gives each name back as it was.
#include <ostream>
#include <string>

#include "support/duoscan_test.h"
#include "support/python_run.h"

namespace e2e {
namespace {

struct UnsafeName {
  const char* title;
  std::string name;
  std::string unsafe;     // the character in it, as UTF-8
  std::string in_errors;  // the name as standard error shows it
};

void PrintTo(const UnsafeName& c, std::ostream* os) {
  *os << c.title;
}

std::string hex_of(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class UnsafeNameTest : public DuoscanTest, public ::testing::WithParamInterface<UnsafeName> {};

TEST_P(UnsafeNameTest, IsEscapedInJsonAndErrorsAndReadsBackAsGiven) {
  const UnsafeName& c = GetParam();
  dir.make_file(c.name, "abc");
  dir.make_file("plain.bin", "abcd");
  RunRequest asked = request({"--format=json", c.name, "plain.bin"});
  RunResult result = run_to_its_end(asked);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output.find(c.unsafe), std::string::npos) << result.output;
  EXPECT_EQ(result.errors, "duoscan: EOF on '" + c.in_errors + "' at offset 3\n");
  // Read by a JSON parser, the summary names the file by its own bytes.
  PythonResult parsed = run_python(
      "import json, sys\n"
      "for line in open(sys.argv[1], 'rb'):\n"
      "    record = json.loads(line)\n"
      "    if 'summary' in record:\n"
      "        print(record['summary']['file1'].encode('utf-8').hex())\n",
      {dir.make_file("listing.json", result.output)});
  ASSERT_TRUE(parsed.ok) << parsed.output;
  EXPECT_EQ(parsed.output, hex_of(c.name) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnsafeNameTest,
    ::testing::Values(
        UnsafeName{"ControlSequenceIntroducer",
                   "c1\xC2\x9B"
                   "2J.bin",
                   "\xC2\x9B", "c1\\u009B2J.bin"},
        UnsafeName{"NextLine", "nel\xC2\x85.bin", "\xC2\x85", "nel\\u0085.bin"},
        UnsafeName{"RightToLeftOverride", "rtl\xE2\x80\xAEnib.exe", "\xE2\x80\xAE",
                   "rtl\\u202Enib.exe"},
        UnsafeName{"RightToLeftIsolate", "iso\xE2\x81\xA7x.bin", "\xE2\x81\xA7", "iso\\u2067x.bin"},
        UnsafeName{"ArabicLetterMark", "alm\xD8\x9C.bin", "\xD8\x9C", "alm\\u061C.bin"},
        UnsafeName{"LeftToRightMark", "lrm\xE2\x80\x8E.bin", "\xE2\x80\x8E", "lrm\\u200E.bin"},
        UnsafeName{"ZeroWidthSpace", "zw\xE2\x80\x8B.bin", "\xE2\x80\x8B", "zw\\u200B.bin"},
        UnsafeName{"ByteOrderMark", "bom\xEF\xBB\xBF.bin", "\xEF\xBB\xBF", "bom\\uFEFF.bin"}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace e2e
