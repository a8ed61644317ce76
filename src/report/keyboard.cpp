/*
 * Waits for keys by polling, serves redirected input from a block buffer, and wraps another
 * keyboard to flush output around its polls and waits.
 */
#include "report/keyboard.h"

#include "platform/input.h"

namespace report {

int Keyboard::wait_key() {
  int key = 0;
  // input_ended is -1, not 0, so the end of the input also ends this loop.
  while (key == 0)
    key = poll_key();
  return key;
}

void Keyboard::discard_and_wait_any() {
  wait_key();
}

RedirectedKeyboard::RedirectedKeyboard(int fd, std::function<void()> before_wait)
    : fd_(fd), before_wait_(std::move(before_wait)) {}

int RedirectedKeyboard::poll_key() {
  if (next_ < size_) return buffer_[next_++];
  return refill();
}

int RedirectedKeyboard::refill() {
  next_ = 0;
  size_ = 0;
  if (!platform::input_ready(fd_) && before_wait_) before_wait_();
  size_ = platform::read_block(fd_, buffer_, sizeof buffer_);
  // next_ and size_ are both 0 here, so a later poll tries the read again.
  if (size_ == 0) return input_ended;
  return buffer_[next_++];
}

FlushingKeyboard::FlushingKeyboard(Keyboard& keys, std::function<void()> flush, Clock clock)
    : keys_(keys), flush_(std::move(flush)), pacer_(flush_interval_ms, std::move(clock)) {}

int FlushingKeyboard::poll_key() {
  if (pacer_.clock_due()) {
    std::int64_t now = pacer_.now();
    if (now - last_flush_ms_ >= flush_interval_ms) {
      last_flush_ms_ = now;
      flush_();
    }
  }
  return keys_.poll_key();
}

int FlushingKeyboard::wait_key() {
  // The wait polls keys_ directly, so the timed flush in poll_key does not run during it.
  flush_();
  return keys_.wait_key();
}

void FlushingKeyboard::discard_and_wait_any() {
  flush_();
  keys_.discard_and_wait_any();
}

}  // namespace report
