#include "platform/thread.h"

#include <csignal>

namespace platform {

namespace {

// Enough for a loop of system calls; the stack is reserved, and only what is used is ever
// touched.
constexpr std::size_t stack_size = std::size_t{256} * 1024;

}  // namespace

Thread::~Thread() {
  join();
}

void* Thread::enter(void* self) {
  auto* thread = static_cast<Thread*>(self);
  thread->body_(thread->argument_);
  return nullptr;
}

bool Thread::start(void (*body)(void*), void* argument) {
  if (started_) return false;
  body_ = body;
  argument_ = argument;
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, stack_size);
  // The new thread inherits the mask in force here: every signal blocked.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  started_ = ::pthread_create(&thread_, &attributes, enter, this) == 0;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attributes);
  return started_;
}

void Thread::join() {
  if (!started_) return;
  ::pthread_join(thread_, nullptr);
  started_ = false;
}

}  // namespace platform
