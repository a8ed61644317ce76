/*
 * Drives a Pager over a real Console that writes into a string, with a scripted keyboard in place
 * of the user, and checks after which difference lines it pauses and what a pause writes. The
 * helpers put header lines and then difference lines, calling page_check() after each of the
 * latter as a run does. The later tests fix what counts as a line of the page, and how a key or
 * the end of the input ends the run.
 */
#include "report/pager.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "device/scripted_keyboard_test_support.h"
#include "device/string_sink_test_support.h"
#include "report/difference_line.h"

namespace report {
namespace {

const std::string prompt = "Press <ANY KEY> to continue or <ESC> to abort...";
// Begins with a line end because the abort comes while the cursor still stands behind the prompt.
const std::string abort_lines = "\r\nPROGRAM ABORTED (<ESC> key was pressed)\r\n";

// The run's banner and header lines, as many as the run puts before the scan.
void put_header(device::Console& console, int lines) {
  for (int line = 0; line < lines; ++line)
    console.put_line("header");
}

// Puts difference lines at offsets from `offset` on, each followed by the page check,
// until `lines` are put or the check ends the run; returns the difference lines after
// which the pager paused, counted from 1.
std::vector<int> pauses_over(device::Console& console, Pager& pager, int lines,
                             std::int64_t offset = 0) {
  std::vector<int> pauses;
  for (int line = 1; line <= lines; ++line) {
    put_difference_line(console, offset + line - 1, 'a', 'b');
    std::int64_t before = console.lines_put();
    if (pager.page_check() != Flow::go_on) break;
    // A pause that goes on ends the prompt's line, so a line count raised by the check itself
    // shows that it paused. A pause that ends the run has already left the loop and is not listed.
    if (console.lines_put() != before) pauses.push_back(line);
  }
  return pauses;
}

struct PageCase {
  const char* name;
  std::int64_t page_length;
  int header_lines;
  int difference_lines;
  // Difference lines followed by a pause, counted from 1; their number also sets how many keys the
  // keyboard gets.
  std::vector<int> pauses;
};

TEST(PagerTest, PausesWhenTheLinesSinceTheRunOrTheLastPauseFillThePage) {
  const PageCase cases[] = {
      {"no pausing at 0", 0, 14, 40, {}},
      {"no pausing below 0", -5, 14, 40, {}},
      {"the header passed 1 to 14 already", 14, 14, 40, {}},
      {"page 15: first pause after one line", 15, 14, 40, {1, 16, 31}},
      {"page 16: after two, then every 16", 16, 14, 40, {2, 18, 34}},
      {"page 20 and a shorter header", 20, 10, 60, {10, 30, 50}},
      {"page 1 with no header pauses at every line", 1, 0, 4, {1, 2, 3, 4}},
  };
  for (const PageCase& c : cases) {
    device::StringSink sink;
    device::Console console(sink);
    device::ScriptedKeyboard keys(std::deque<int>(c.pauses.size(), 'k'), true);
    put_header(console, c.header_lines);
    Pager pager(console, keys, c.page_length, 0);
    EXPECT_EQ(pauses_over(console, pager, c.difference_lines), c.pauses) << c.name;
  }
}

// Five lines stand before the run and 14 in its header, so the first difference line is the
// console's 20th but the run's 15th. Counted from 0 the page would already be passed and no pause
// would come.
TEST(PagerTest, CountsFromTheStartOfTheRunNotOfTheConsole) {
  device::StringSink sink;
  device::Console console(sink);
  put_header(console, 5);  // written before this run began
  device::ScriptedKeyboard keys(std::deque<int>{'k'}, true);
  const std::int64_t run_start = console.lines_put();
  put_header(console, 14);
  Pager pager(console, keys, 15, run_start);
  EXPECT_EQ(pauses_over(console, pager, 2), std::vector<int>{1});
}

TEST(PagerTest, ADifferenceLineBrokenByTheFitRuleCountsOnce) {
  // From 1000000000 on the line is 81 characters: it takes two console lines.
  device::StringSink sink;
  device::Console console(sink);
  device::ScriptedKeyboard keys(std::deque<int>{'k', 'k'}, true);
  put_header(console, 14);
  Pager pager(console, keys, 16, 0);
  // Counted as console lines, the first difference line would fill the page, 14 + 2 = 16, and the
  // pause would come one line early.
  EXPECT_EQ(pauses_over(console, pager, 20, 1000000000), (std::vector<int>{2, 18}));
  console.flush();
  // Before the first prompt: the header's line ends and two for each difference line.
  const std::string first_page = sink.bytes.substr(0, sink.bytes.find(prompt));
  std::size_t line_ends = 0;
  for (std::size_t at = first_page.find("\r\n"); at != std::string::npos;
       at = first_page.find("\r\n", at + 2))
    ++line_ends;
  EXPECT_EQ(line_ends, 14 + 2 * 2u);
}

// The wrapped line counts 1 and the 13 others bring the header to 14, so the first difference line
// fills the page of 15.
TEST(PagerTest, AWrappedHeaderLineCountsOnce) {
  // A long piece runs on over the line's end, a later one starts a new line first: each
  // header line put still counts one.
  device::StringSink sink;
  device::Console console(sink);
  device::ScriptedKeyboard keys(std::deque<int>{'k'}, true);
  console.put_text("Now Comparing... '");
  console.put_text(std::string(100, 'A'));
  console.put_line("'");
  EXPECT_EQ(console.lines_put(), 1);
  put_header(console, 13);
  Pager pager(console, keys, 15, 0);
  EXPECT_EQ(pauses_over(console, pager, 2), std::vector<int>{1});
}

// If the prompt's line counted, the second page would be full after one more line and the pauses
// would fall at 2 and 3.
TEST(PagerTest, ThePromptLineIsNoLineOfThePage) {
  device::StringSink sink;
  device::Console console(sink);
  device::ScriptedKeyboard keys(std::deque<int>{'k', 'k'}, true);
  Pager pager(console, keys, 2, 0);
  EXPECT_EQ(pauses_over(console, pager, 4), (std::vector<int>{2, 4}));
  EXPECT_EQ(pager.line_count(), 0);
  put_difference_line(console, 4, 'a', 'b');
  EXPECT_EQ(pager.line_count(), 1);
}

struct PauseKeyCase {
  const char* name;
  std::deque<int> keys;
  Flow flow;
  std::string after_prompt;
};

// With a page length of 1 the single line put fills the page, so the one check pauses at once.
// Going on ends the prompt's line, ESC writes the abort lines, and the end of the input adds
// nothing after the prompt.
TEST(PagerTest, ThePauseWaitsForAKeyAndEscOrTheEndOfInputEndsTheRun) {
  const PauseKeyCase cases[] = {
      {"any key continues", {'k'}, Flow::go_on, "\r\n"},
      {"Ctrl-C is a key like any other", {3}, Flow::go_on, "\r\n"},
      {"no key is waited past", {0, 0, 'k'}, Flow::go_on, "\r\n"},
      {"ESC aborts on the prompt's line", {0, device::esc_key}, Flow::aborted, abort_lines},
      {"the end of the input ends the run", {0}, Flow::input_ended, ""},
  };
  for (const PauseKeyCase& c : cases) {
    device::StringSink sink;
    device::Console console(sink);
    device::ScriptedKeyboard keys(c.keys, true);
    Pager pager(console, keys, 1, 0);
    console.put_line("line");
    EXPECT_EQ(pager.page_check(), c.flow) << c.name;
    console.flush();
    EXPECT_EQ(sink.bytes, "line\r\n" + prompt + c.after_prompt) << c.name;
  }
}

// A key of 0, no key pressed, must go on here: this reaction does no waiting of its own. Only ESC
// writes anything.
TEST(ReactToKeyTest, OnlyEscAndTheEndOfInputEndTheRun) {
  const std::pair<int, Flow> cases[] = {
      {0, Flow::go_on},
      {'k', Flow::go_on},
      {3, Flow::go_on},
      {13, Flow::go_on},
      {device::esc_key, Flow::aborted},
      {device::input_ended, Flow::input_ended},
  };
  for (auto [key, flow] : cases) {
    device::StringSink sink;
    device::Console console(sink);
    EXPECT_EQ(react_to_key(console, key), flow) << key;
    console.flush();
    EXPECT_EQ(sink.bytes, key == device::esc_key ? abort_lines : "") << key;
  }
}

}  // namespace
}  // namespace report
