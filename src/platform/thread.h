// A thread of the program's own beside the main one, started with every signal blocked on
// it, so that the signals keep reaching the thread whose handlers expect them.
#pragma once

#include <pthread.h>

namespace platform {

class Thread {
 public:
  Thread() = default;
  // Joins a thread still running: its body must have been told to end.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs body(argument) on a new thread with a small stack. False when no thread can be
  // had (no memory for its stack, a limit on threads): the caller then does the work itself.
  bool start(void (*body)(void*), void* argument);
  void join();
  bool running() const { return started_; }

 private:
  static void* enter(void* self);

  pthread_t thread_{};
  bool started_ = false;
  void (*body_)(void*) = nullptr;
  void* argument_ = nullptr;
};

}  // namespace platform
