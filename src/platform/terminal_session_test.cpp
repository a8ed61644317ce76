#include "platform/terminal_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace
}  // namespace platform
