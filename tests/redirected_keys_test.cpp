// End to end: keys read from redirected standard input, one byte per poll, during the scan
// and at the page pause. A byte 0 is no key, 27 is ESC, and the end of the input ends the
// run at once with nothing more written.
//
// The scan polls at the start of every position of a byte scan (positions 1 to 100 of a
// window whose first 100 bytes differ) and once after every advance of the window, so the
// poll numbers below are counted from those two rules.
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

const std::string esc = "\x1B";
const std::string abort_text = abort_lines;
const std::string prompt = pause_prompt;

// File 1 of every fixture: capitals A to Z over and over.
std::string letters(std::size_t length) {
  std::string bytes(length, 'A');
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>('A' + i % 26);
  return bytes;
}

// File 2: the same letters, small ones over [from, to).
std::string with_small_letters(std::string bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    bytes[i] = static_cast<char>(bytes[i] + ('a' - 'A'));
  return bytes;
}

// The summarized difference lines for offsets [from, to) of the files above.
std::string letter_lines(std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i)
    out += line_of(static_cast<std::int64_t>(i), static_cast<unsigned char>('A' + i % 26),
                   static_cast<unsigned char>('a' + i % 26));
  return out;
}

struct KeyCase {
  const char* name;
  std::string keys;    // standard input
  std::string report;  // what follows the header
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

std::string case_name(const ::testing::TestParamInfo<KeyCase>& info) {
  return info.param.name;
}

// Runs one.bin against two.bin with a key file.
class KeyTest : public DuoscanTest {
 protected:
  // The run's output, its difference lines summarized.
  std::string compare_with_keys(const std::string& file1, const std::string& file2,
                                const std::string& keys, std::vector<std::string> switches = {}) {
    return summarized(compare(file1, file2, std::move(switches), key_file(keys)));
  }
};

// Started without standard input: the first poll meets its end. File 1 holds nothing but
// ESC bytes, which must not be read as keys if the file were opened in its place.
TEST_F(KeyTest, ClosedStandardInputEndsTheRunAtTheFirstPoll) {
  dir.make_file("one.bin", std::string(300, '\x1B'));
  dir.make_file("two.bin", std::string(300, 'x'));
  EXPECT_EQ(run({"one.bin", "two.bin"}, "").output,
            pair_header(" 0 (FIRST byte)", " 300 (LAST byte)"));
}

// 300-byte files that differ at offsets 0 to 149. Pass 1 byte-scans offsets 0 to 99
// (polls 1 to 100), then advances by 100 (poll 101); pass 2 byte-scans offsets 100 to 199
// (polls 102 to 201) and advances (poll 202); pass 3 finds the rest equal (poll 203).
class KeyInByteScanTest : public KeyTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyInByteScanTest, StopsAtTheExactPoll) {
  const std::string file1 = letters(300);
  EXPECT_EQ(compare_with_keys(file1, with_small_letters(file1, 0, 150), GetParam().keys),
            pair_header(" 0 (FIRST byte)", " 300 (LAST byte)") + GetParam().report);
}

// Bytes that are neither 0 nor ESC, Ctrl-C (3) among them, for every poll of the run.
std::string other_keys(std::size_t count) {
  const std::string kinds = bytes_of({3, 'q', 13, 10, 255, 1, 26, 127, 128, ' ', '[', 8});
  std::string keys;
  for (std::size_t i = 0; i < count; ++i)
    keys += kinds[i % kinds.size()];
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Polls, KeyInByteScanTest,
    ::testing::Values(
        // The end of the input ends the run at the poll that finds it.
        KeyCase{"EmptyInputEndsAtTheFirstPoll", "", ""},
        KeyCase{"InputEndsAtTheSecondPoll", after_polls(1, ""), letter_lines(0, 1)},
        KeyCase{"InputEndsAtTheLastPositionOfTheWindow", after_polls(99, ""), letter_lines(0, 99)},
        KeyCase{"InputEndsAtThePollAfterTheAdvance", after_polls(100, ""), letter_lines(0, 100)},
        KeyCase{"InputEndsAtTheFirstPositionOfPassTwo", after_polls(101, ""), letter_lines(0, 100)},
        KeyCase{"InputEndsAtTheSecondPositionOfPassTwo", after_polls(102, ""),
                letter_lines(0, 101)},
        // ESC aborts before the position it is polled for is examined.
        KeyCase{"EscAtTheFirstPoll", esc, abort_text},
        KeyCase{"EscAtTheSecondPoll", after_polls(1, esc), letter_lines(0, 1) + abort_text},
        KeyCase{"EscAtTheLastPositionOfTheWindow", after_polls(99, esc),
                letter_lines(0, 99) + abort_text},
        KeyCase{"EscAtThePollAfterTheAdvance", after_polls(100, esc),
                letter_lines(0, 100) + abort_text},
        KeyCase{"EscAtTheFirstPositionOfPassTwo", after_polls(101, esc),
                letter_lines(0, 100) + abort_text},
        KeyCase{"EscAtTheSecondPositionOfPassTwo", after_polls(102, esc),
                letter_lines(0, 101) + abort_text},
        // Only the byte 27 counts; what follows it is never read.
        KeyCase{"EscFollowedByACursorSequence", after_polls(49, esc + "[A"),
                letter_lines(0, 49) + abort_text},
        // Other keys are taken one per poll and do nothing.
        KeyCase{"OtherKeysAtEveryPollChangeNothing", other_keys(203), letter_lines(0, 150)},
        KeyCase{"CtrlCAtEveryPollChangesNothing", std::string(203, '\3'), letter_lines(0, 150)},
        // ESC at poll 121: position 20 of pass 2, before offset 119.
        KeyCase{"OtherKeysThenEsc", other_keys(120) + esc, letter_lines(0, 119) + abort_text}),
    case_name);

// 50000 equal bytes: passes at 0, 10000, ..., 50000, each advancing by 10000 and polling
// once, so the run polls 6 times; the last poll follows the pass that leaves the range.
class KeyInEqualStretchTest : public KeyTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyInEqualStretchTest, StopsAtTheExactPoll) {
  const std::string content = letters(50000);
  EXPECT_EQ(compare_with_keys(content, content, GetParam().keys),
            pair_header(" 0 (FIRST byte)", " 50000 (LAST byte)") + GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, KeyInEqualStretchTest,
    ::testing::Values(KeyCase{"EmptyInputEndsAtTheFirstPoll", "", ""},
                      KeyCase{"EscAtTheFirstPoll", esc, abort_text},
                      KeyCase{"EscAtTheFifthPoll", after_polls(4, esc), abort_text},
                      // ESC on the last pass aborts: the poll comes before the end test.
                      KeyCase{"EscAtTheLastPoll", after_polls(5, esc), abort_text},
                      KeyCase{"InputEndsAtTheLastPoll", after_polls(5, ""), ""},
                      KeyCase{"InputLastsExactly", after_polls(6, ""), no_differences},
                      KeyCase{"EscPastTheLastPollIsNotRead", after_polls(6, esc), no_differences},
                      KeyCase{"CtrlCAtEveryPoll", std::string(6, '\3'), no_differences},
                      KeyCase{"OtherKeysThenEscAtTheLastPoll", other_keys(5) + esc, abort_text}),
    case_name);

// 30000-byte files that differ only at offset 25000: the window goes 0, 10000, 20000
// (polls 1 and 2), then 5000 on to 25000, the first 5000 bytes being equal (poll 3); the
// byte scan there polls before offset 25000 (poll 4) and before 25001 (poll 5).
class KeyOnTheLadderTest : public KeyTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyOnTheLadderTest, StopsAtTheExactPoll) {
  const std::string file1 = letters(30000);
  EXPECT_EQ(compare_with_keys(file1, with_small_letters(file1, 25000, 25001), GetParam().keys),
            pair_header(" 0 (FIRST byte)", " 30000 (LAST byte)") + GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, KeyOnTheLadderTest,
    ::testing::Values(KeyCase{"EscAfterTheStepOf5000", after_polls(2, esc), abort_text},
                      KeyCase{"EscBeforeTheDifference", after_polls(3, esc), abort_text},
                      KeyCase{"EscJustAfterTheDifference", after_polls(4, esc),
                              letter_lines(25000, 25001) + abort_text},
                      KeyCase{"InputEndsBeforeTheDifference", after_polls(3, ""), ""},
                      KeyCase{"InputEndsJustAfterTheDifference", after_polls(4, ""),
                              letter_lines(25000, 25001)}),
    case_name);

// 100-byte files that differ only at offset 30, compared up to offset 20: positions 1 to 21
// (polls 1 to 21) find nothing; poll 22 comes before the end test at position 22.
class KeyAtTheRangeEndTest : public KeyTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyAtTheRangeEndTest, PollPrecedesTheEndTest) {
  const std::string file1 = letters(100);
  EXPECT_EQ(compare_with_keys(file1, with_small_letters(file1, 30, 31), GetParam().keys, {"/E:20"}),
            pair_header(" 0 (FIRST byte)", " 20 (LAST = 100 )") + GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, KeyAtTheRangeEndTest,
    ::testing::Values(KeyCase{"EscAtTheLastExaminedPosition", after_polls(20, esc), abort_text},
                      KeyCase{"EscAtThePositionPastTheEnd", after_polls(21, esc), abort_text},
                      KeyCase{"InputEndsAtThePositionPastTheEnd", after_polls(21, ""), ""},
                      KeyCase{"InputLastsExactly", after_polls(22, ""), no_differences}),
    case_name);

// Page pauses over 100-byte files that differ at offsets 0 to 39, all in the byte scan of
// the first pass; the header leaves line_count at 14.
struct PageCase {
  const char* name;
  int page_length;
  std::vector<int> pauses_after;  // 1-based numbers of the difference lines
  char continue_key;
  const char* page_line;  // after "Page Length ="
};

void PrintTo(const PageCase& c, std::ostream* os) {
  *os << c.name;
}

class PageTest : public KeyTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTest, PausesAfterFullPages) {
  const PageCase& c = GetParam();
  std::string keys;
  std::string report;
  for (int position = 1; position <= 100; ++position) {
    keys += '\0';
    if (position <= 40) report += letter_lines(position - 1, position);
    for (int pause : c.pauses_after) {
      if (pause != position) continue;
      keys += c.continue_key;
      report += prompt + "\r\n";
    }
  }
  keys += after_polls(2, "");  // after the advance of pass 1, and of pass 2 at offset 100
  const std::string file1 = letters(100);
  EXPECT_EQ(compare_with_keys(file1, with_small_letters(file1, 0, 40), keys,
                              {"/P:" + std::to_string(c.page_length)}),
            pair_header(" 0 (FIRST byte)", " 100 (LAST byte)", c.page_line) + report);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PageTest,
                         ::testing::Values(PageCase{"Fifteen", 15, {1, 16, 31}, ' ', " 15 lines"},
                                           PageCase{"Sixteen", 16, {2, 18, 34}, '\3', " 16 lines"},
                                           PageCase{"Twenty", 20, {6, 26}, '\r', " 20 lines"},
                                           PageCase{
                                               "FullPageOnTheLastLine", 54, {40}, 'k', " 54 lines"},
                                           PageCase{"PageNeverFull", 55, {}, 'k', " 55 lines"},
                                           PageCase{"Fourteen", 14, {}, 'k', " 14 lines"},
                                           PageCase{"Thirteen", 13, {}, 'k', " 13 lines"},
                                           PageCase{"One", 1, {}, 'k', " 1 lines"},
                                           PageCase{"Zero", 0, {}, 'k', " NON-STOP"},
                                           PageCase{"Negative", -3, {}, 'k', " NON-STOP"}),
                         [](const auto& info) { return std::string(info.param.name); });

// /P:15 over 100-byte files that differ at offsets 0 to 2: the pause comes right after the
// first difference line, which poll 1 let through; then wait_key polls.
class PausePromptKeyTest : public KeyTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PausePromptKeyTest, EndsOrKeepsThePause) {
  const std::string file1 = letters(100);
  EXPECT_EQ(compare_with_keys(file1, with_small_letters(file1, 0, 3), GetParam().keys, {"/P:15"}),
            pair_header(" 0 (FIRST byte)", " 100 (LAST byte)", " 15 lines") + GetParam().report);
}

const std::string first_page = letter_lines(0, 1) + prompt;
// Polls 2 to 100 of the byte scan, the poll after its advance and the one of pass 2.
const std::string rest_of_run = after_polls(101, "");

INSTANTIATE_TEST_SUITE_P(
    Keys, PausePromptKeyTest,
    ::testing::Values(
        // The prompt line keeps its text, its line end comes with the abort, and the
        // message follows with no empty line between.
        KeyCase{"EscAtThePrompt", after_polls(1, esc), first_page + abort_text},
        KeyCase{"EscAfterZerosAtThePrompt", after_polls(1, after_polls(7, esc)),
                first_page + abort_text},
        KeyCase{"InputEndsAtThePrompt", after_polls(1, ""), first_page},
        // No key: the wait goes on, through any number of them, until the input ends.
        KeyCase{"ZerosDoNotEndThePause", after_polls(1, after_polls(20, "")), first_page},
        KeyCase{"KeyAfterZerosEndsThePause", after_polls(1, after_polls(20, "k")) + rest_of_run,
                first_page + "\r\n" + letter_lines(1, 3)},
        // A key already waiting when the prompt is written ends the pause; the next byte
        // goes to the next poll of the scan and does nothing.
        KeyCase{"TypeAheadEndsThePause", after_polls(1, "ab") + after_polls(100, ""),
                first_page + "\r\n" + letter_lines(1, 3)},
        // After the pause the cursor is at the start of a line again: ESC in the scan
        // leaves an empty line before the message.
        KeyCase{"EscInTheScanAfterThePause", after_polls(1, "k") + after_polls(1, esc),
                first_page + "\r\n" + letter_lines(1, 2) + abort_text},
        KeyCase{"InputEndsInTheScanAfterThePause", after_polls(1, "k") + after_polls(2, ""),
                first_page + "\r\n" + letter_lines(1, 3)}),
    case_name);

}  // namespace
}  // namespace e2e
