#include "platform/late_answer_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// One thing that happens to the filter, at a time in milliseconds.
struct Step {
  enum Kind { query, arrive, read };
  Kind kind;
  std::int64_t at_ms;
  // arrive: the bytes read from the terminal; read: the bytes expected as keys.
  std::string bytes;
};

struct FilterCase {
  const char* name;
  std::vector<Step> steps;
  std::optional<CursorPosition> last_answer;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

Step query(std::int64_t at_ms) {
  return {Step::query, at_ms, ""};
}
Step arrive(std::int64_t at_ms, std::string bytes) {
  return {Step::arrive, at_ms, std::move(bytes)};
}
Step read(std::int64_t at_ms, std::string keys) {
  return {Step::read, at_ms, std::move(keys)};
}

const FilterCase filter_cases[] = {
    {"NoQueryAnAnswerIsKeys", {arrive(0, "\x1b[5;1R"), read(1, "\x1b[5;1R")}, std::nullopt},
    {"AnswerTakenOutFromAmongKeys",
     {query(0), arrive(10, "a\x1b[5;1Rb"), read(11, "ab")},
     CursorPosition{Row(5), Column(1)}},
    {"AnswerInPiecesHeldThenTaken",
     {query(0), arrive(10, "x\x1b[5"), read(11, "x"), arrive(100, ";12"), read(101, ""),
      arrive(200, "R"), read(201, "")},
     CursorPosition{Row(5), Column(12)}},
    // 250 ms after the last byte came, the start of an answer is keys.
    {"StartOfAnAnswerIsKeysOnceTheGapIsOver",
     {query(0), arrive(10, "\x1b[5"), read(259, ""), read(260, "\x1b[5")},
     std::nullopt},
    // The gap counts from the last byte, not the first.
    {"EachPieceStartsTheGapAgain",
     {query(0), arrive(10, "\x1b["), arrive(200, "5"), read(400, ""), read(450, "\x1b[5")},
     std::nullopt},
    // An answer looked for no longer than the window: its start is keys at its end.
    {"TheWindowEndsTheHold",
     {query(0), arrive(900, "\x1b[5"), read(999, ""), read(1000, "\x1b[5")},
     std::nullopt},
    {"LateAnswerWithinTheWindowTakenOut",
     {query(0), read(300, ""), arrive(900, "\x1b[7;3R"), read(901, "")},
     CursorPosition{Row(7), Column(3)}},
    {"AnswerAfterTheWindowIsKeys",
     {query(0), read(1000, ""), arrive(1001, "\x1b[7;3R"), read(1002, "\x1b[7;3R")},
     std::nullopt},
    // Bytes that cannot grow into an answer are keys at once, whatever is looked for.
    {"ArrowKeyIsKeysAtOnce", {query(0), arrive(10, "\x1b[A"), read(11, "\x1b[A")}, std::nullopt},
    {"AltLetterIsKeysAtOnce", {query(0), arrive(10, "\x1bx"), read(11, "\x1bx")}, std::nullopt},
    {"KeyWithModifierIsKeysAtOnce",
     {query(0), arrive(10, "\x1b[1;5P"), read(11, "\x1b[1;5P")},
     std::nullopt},
    // An ESC typed before the query was sent is no start of its answer.
    {"TypedBeforeTheQueryIsKeysAtOnce",
     {arrive(0, "\x1b"), query(5), read(6, "\x1b")},
     std::nullopt},
    {"TypedBeforeTheQueryAndTheAnswerAfterIt",
     {arrive(0, "\x1b["), query(5), arrive(10, "\x1b[2;9R"), read(11, "\x1b[")},
     CursorPosition{Row(2), Column(9)}},
    // Answers come in the order of the queries: the last one taken answers the last query.
    {"TwoQueriesTwoAnswers",
     {query(0), query(1), arrive(10, "\x1b[1;1R\x1b[2;2Rx"), read(11, "x")},
     CursorPosition{Row(2), Column(2)}},
    {"NoMoreAnswersTakenThanQueriesSent",
     {query(0), arrive(10, "\x1b[1;1R\x1b[2;2R"), read(11, "\x1b[2;2R")},
     CursorPosition{Row(1), Column(1)}},
};

class LateAnswerFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(LateAnswerFilterTest, GivesKeysAndTakesAnswersByTheClock) {
  const FilterCase& c = GetParam();
  LateAnswerFilter filter;
  filter.make_room(256);
  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.at_ms);
    switch (step.kind) {
      case Step::query:
        filter.query_to_be_sent();
        filter.query_sent(step.at_ms);
        break;
      case Step::arrive:
        filter.add(step.bytes.data(), step.bytes.size(), step.at_ms);
        filter.cut_answers();
        break;
      case Step::read: {
        unsigned char keys[256];
        std::size_t count = filter.give(keys, sizeof keys, step.at_ms);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(keys), count), step.bytes);
        break;
      }
    }
  }
  ASSERT_EQ(filter.last_answer().has_value(), c.last_answer.has_value());
  if (c.last_answer) {
    EXPECT_EQ(filter.last_answer()->row, c.last_answer->row);
    EXPECT_EQ(filter.last_answer()->column, c.last_answer->column);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, LateAnswerFilterTest, testing::ValuesIn(filter_cases),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                           return std::string(info.param.name);
                         });

// The room taken up front is all there is: bytes past it are dropped, nothing allocated.
TEST(LateAnswerFilterRoomTest, TakesNoMoreThanItsRoom) {
  LateAnswerFilter filter;
  filter.make_room(4);
  std::size_t room = filter.room_left();
  std::string bytes(room + 10, 'a');
  filter.add(bytes.data(), bytes.size(), 0);
  EXPECT_EQ(filter.room_left(), 0u);
  unsigned char keys[64];
  EXPECT_EQ(filter.give(keys, sizeof keys, 1), room);
}

}  // namespace
}  // namespace platform
