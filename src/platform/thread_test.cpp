#include "platform/thread.h"

#include <gtest/gtest.h>

#include <csignal>

namespace platform {
namespace {

TEST(ThreadTest, TakesNoSignal) {
  // A signal sent to the process goes to a thread that does not block it: the handlers
  // run where the program expects them, never on the writer.
  sigset_t seen;
  sigemptyset(&seen);
  Thread thread;
  ASSERT_TRUE(thread.start(
      [](void* mask) { ::pthread_sigmask(SIG_SETMASK, nullptr, static_cast<sigset_t*>(mask)); },
      &seen));
  thread.join();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGQUIT})
    EXPECT_EQ(sigismember(&seen, signal_number), 1) << signal_number;
}

TEST(ThreadTest, RunsItsBodyOnceAndJoinsIt) {
  int runs = 0;
  {
    Thread thread;
    ASSERT_TRUE(thread.start([](void* count) { ++*static_cast<int*>(count); }, &runs));
    EXPECT_TRUE(thread.running());
  }  // joined here
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace platform
