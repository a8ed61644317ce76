#include "device/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "device/string_sink_test_support.h"
#include "platform/verify.h"

namespace device {
namespace {

class ConsoleTest : public testing::Test {
 protected:
  // Everything written so far, as it reaches standard output.
  const std::string& output() {
    console.flush();
    return sink.bytes;
  }
  // Puts the cursor at a column by writing column - 1 characters.
  void move_to(std::int64_t column) { console.put_text(std::string(column - 1, 'x')); }

  StringSink sink;
  Console console{sink};
};

TEST_F(ConsoleTest, PutNumberHasOneBlankEachSide) {
  console.put_text("Page Length =");
  console.put_number(24);
  console.put_line("lines");
  console.put_number(0);
  console.put_number(100000000);
  EXPECT_EQ(output(), "Page Length = 24 lines\r\n 0  100000000 ");
}

struct FitCase {
  const char* name;
  std::int64_t column;  // where the cursor stands before the piece
  std::string piece;
  bool number;  // put_number of 123 instead of put_text of piece
  bool breaks;  // a line end comes before the piece
};

TEST_F(ConsoleTest, FitRuleBreaksBeforeAPieceThatDoesNotFit) {
  const FitCase cases[] = {
      {"number at column 78 needs 5, has 3", 78, "", true, true},
      {"3 characters at column 78 fit", 78, "abc", false, false},
      {"4 characters at column 78 do not", 78, "abcd", false, true},
      {"1 character at column 80 fits", 80, "a", false, false},
      {"a long piece at column 1 runs on", 1, std::string(100, 'y'), false, false},
      {"a long piece elsewhere starts a line", 2, std::string(100, 'y'), false, true},
      {"an empty piece never breaks", 81, "", false, false},
  };
  for (const FitCase& c : cases) {
    StringSink fresh;
    Console line(fresh);
    line.put_text(std::string(c.column - 1, 'x'));
    if (c.number) {
      line.put_number(123);
    } else {
      line.put_text(c.piece);
    }
    line.flush();
    std::string text = c.number ? " 123 " : c.piece;
    std::string expected = std::string(c.column - 1, 'x') + (c.breaks ? "\r\n" : "") + text;
    EXPECT_EQ(fresh.bytes, expected) << c.name;
  }
}

TEST_F(ConsoleTest, FitRuleAppliesToEachPieceNotToTheLine) {
  // Two 30-character names: the second no longer fits after column 56.
  std::string name1(30, 'A');
  std::string name2(30, 'B');
  console.put_text("Now Comparing... '");
  console.put_text(name1);
  console.put_text("' <vs> '");
  EXPECT_EQ(console.column(), Column(57));
  console.put_text(name2);
  console.put_line("'");
  EXPECT_EQ(output(), "Now Comparing... '" + name1 + "' <vs> '\r\n" + name2 + "'\r\n");
}

TEST_F(ConsoleTest, RedirectedByteRules) {
  console.put_text(
      std::string("a\nb\rc\0d\ae\x0c"
                  "f\xfa\0",
                  13));
  console.put_line("");
  console.put_line("");
  EXPECT_EQ(output(), std::string("a\r\nb\r\ncd\ae\x0c"
                                  "f\xfa\r\n\r\n",
                                  17));
}

TEST_F(ConsoleTest, DroppedNulDoesNotMoveTheColumn) {
  console.put_text(std::string("ab\0", 3));
  EXPECT_EQ(console.column(), Column(3));
  console.put_text(
      "\x0b"
      "c");
  EXPECT_EQ(console.column(), Column(2));
}

TEST_F(ConsoleTest, ColumnRunsPastTheLineWhenRedirected) {
  console.put_text(std::string(100, 'y'));
  EXPECT_EQ(console.column(), Column(101));
  console.put_text("z");
  EXPECT_EQ(output(), std::string(100, 'y') + "\r\nz");
}

TEST_F(ConsoleTest, BeepIsARawBellInItsPlace) {
  move_to(79);
  console.beep();
  console.put_text("ab");
  EXPECT_EQ(output(), std::string(78, 'x') + "\aab");
}

// The layout's fields are filled in place, after the console has counted the line.
TEST_F(ConsoleTest, PlainLineLayoutIsFilledInPlace) {
  ASSERT_TRUE(console.plain_line_ready());
  char* line = console.put_plain_line_layout("a-c\r\n");
  line[1] = 'b';
  EXPECT_EQ(console.lines_put(), 1);
  EXPECT_EQ(output(), "abc\r\n");
}

// The room the buffer keeps beyond its flush size holds a layout of one line: a longer one
// is a fault of the caller, caught before it is written.
TEST_F(ConsoleTest, PlainLineLayoutLongerThanALineFailsItsCheck) {
  EXPECT_NO_THROW(console.put_plain_line_layout(std::string(80, 'x') + "\r\n"));
  EXPECT_THROW(console.put_plain_line_layout(std::string(81, 'x') + "\r\n"),
               platform::CheckFailure);
  EXPECT_EQ(output(), std::string(80, 'x') + "\r\n");
}

TEST_F(ConsoleTest, LongOutputKeepsItsOrderAcrossFlushes) {
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    console.put_number(i);
    console.put_line("");
    expected += ' ';
    expected += std::to_string(i);
    expected += " \r\n";
  }
  EXPECT_EQ(output(), expected);
}

}  // namespace
}  // namespace device

namespace device {
namespace {

// A pipe whose reader has gone: the first write tells, by ReaderGone, and every write
// after it is dropped, so that the run can end through finish without a second throw.
TEST(DescriptorSinkTest, ClosedPipeThrowsOnceThenDrops) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  DescriptorSink sink(ends[1]);
  EXPECT_THROW(sink.write("line\r\n", 6), ReaderGone);
  EXPECT_NO_THROW(sink.write("more\r\n", 6));
  {
    Console console(sink);
    console.put_line("and the console's last flush");
  }
  ::close(ends[1]);
  ::sigaction(SIGPIPE, &before, nullptr);
}

// Any other failure (a full disk, say) is no error of the run; it is told once on the
// error descriptor.
TEST(DescriptorSinkTest, FullDeviceIsIgnoredAndToldOnce) {
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int errors[2];
  ASSERT_EQ(::pipe(errors), 0);
  DescriptorSink sink(full, errors[1]);
  EXPECT_NO_THROW(sink.write("line\r\n", 6));
  EXPECT_NO_THROW(sink.write("line\r\n", 6));
  ::close(errors[1]);
  char told[256];
  ssize_t count = ::read(errors[0], told, sizeof told);
  ASSERT_GT(count, 0);
  EXPECT_EQ(std::string(told, static_cast<std::size_t>(count)),
            std::string("duoscan: the report is incomplete: ") + std::strerror(ENOSPC) + "\n");
  ::close(errors[0]);
  ::close(full);
}

}  // namespace
}  // namespace device
