#include "platform/terminal_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace platform {
namespace {

// The signal handlers keep the state of one terminal: a second session must not take it
// over while the first is under way, and may begin once the first has ended.
TEST(TerminalSessionTest, OneSessionAtATime) {
  TerminalSession first;
  first.begin(-1, -1);
  TerminalSession second;
  EXPECT_THROW(second.begin(-1, -1), std::logic_error);
  first.restore();
  EXPECT_NO_THROW(second.begin(-1, -1));
  second.restore();
}

// Both sides of a pseudo-terminal: the session's terminal, and the test that plays it.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) master_ = slave_ = -1;
  }
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool open() const { return master_ >= 0; }
  int terminal() const { return slave_; }
  // What the session has written to the terminal so far.
  std::string written() {
    std::string bytes;
    char chunk[256];
    for (;;) {
      struct pollfd waiter = {master_, POLLIN, 0};
      if (::poll(&waiter, 1, 0) <= 0) return bytes;
      ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got <= 0) return bytes;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
  }
  void type(std::string_view bytes) { (void)::write(master_, bytes.data(), bytes.size()); }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Once the terminal has not answered in time, it is not asked again: no question goes
// out, and nothing waits for an answer.
TEST(TerminalSessionTest, TerminalThatDoesNotAnswerIsNotAskedAgain) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.open());
  TerminalSession session;
  session.begin(pty.terminal(), pty.terminal());
  EXPECT_EQ(session.query_cursor(20), std::nullopt);
  EXPECT_EQ(pty.written(), "\x1b[6n");
  EXPECT_EQ(session.query_cursor(20), std::nullopt);
  EXPECT_EQ(session.query_size(20), std::nullopt);
  EXPECT_EQ(pty.written(), "");
  // The answer to the one question, late: the end of the session takes it at once.
  pty.type("\x1b[3;1R");
  session.restore();
}

// An ESC typed before the question cannot be the start of its answer: it is a key at
// once, not held back for the answer that may follow it.
TEST(TerminalSessionTest, KeyTypedBeforeAQuestionIsAKeyAtOnce) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.open());
  TerminalSession session;
  session.begin(pty.terminal(), pty.terminal());
  pty.type("\x1b");
  struct pollfd waiter = {pty.terminal(), POLLIN, 0};
  ASSERT_EQ(::poll(&waiter, 1, 10000), 1);
  EXPECT_EQ(session.query_cursor(20), std::nullopt);
  unsigned char key[8];
  ASSERT_EQ(session.byte_input().read_now(key, sizeof key), 1u);
  EXPECT_EQ(key[0], 0x1b);
  pty.type("\x1b[3;1R");
  session.restore();
}

// A terminal that answers is asked each time.
TEST(TerminalSessionTest, TerminalThatAnswersIsAskedEachTime) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.open());
  TerminalSession session;
  session.begin(pty.terminal(), pty.terminal());
  for (int row = 1; row <= 2; ++row) {
    // The terminal answers once it has read the question.
    std::string asked;
    std::thread terminal([&] {
      while (asked.find("\x1b[6n") == std::string::npos)
        asked += pty.written();
      pty.type("\x1b[" + std::to_string(row) + ";5R");
    });
    std::optional<CursorPosition> cursor = session.query_cursor(10000);
    terminal.join();
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->row.number(), row);
    EXPECT_EQ(asked, "\x1b[6n");
  }
  session.restore();
}

}  // namespace
}  // namespace platform
