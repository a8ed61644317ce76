/*
 * Turns bytes from redirected input into polls and waits, and wraps another keyboard so that
 * polling it also flushes output. Redirected polls are served from one block buffer, which refill
 * replaces only once next_ has reached size_; single polls, runs of polls and waits share these
 * two positions and so can be mixed. The flushing wrapper keeps only flush times and leaves keys
 * and wait counts to the keyboard it wraps.
 */
#include "device/keyboard.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/input.h"

namespace device {

int Keyboard::wait_key() {
  count_wait();
  int key = 0;
  while (key == 0)
    key = poll_key();
  return key;
}

Polls Keyboard::poll_many(std::int64_t count) {
  Polls polls;
  while (polls.count < count) {
    ++polls.count;
    polls.key = poll_key();
    if (polls.key == esc_key || polls.key == input_ended) break;
  }
  return polls;
}

void Keyboard::discard_and_wait_any() {
  wait_key();
}

RedirectedKeyboard::RedirectedKeyboard(int fd, std::function<void()> before_wait, Rest rest)
    : fd_(fd),
      before_wait_(std::move(before_wait)),
      rest_(std::move(rest)),
      endless_zeros_(platform::endless_zeros(fd)),
      regular_file_(platform::is_regular_file(fd)) {}

RedirectedKeyboard::~RedirectedKeyboard() {
  // Only a regular file gets back what was read but not polled: after 7 bytes read and 3 polled, 4
  // go back.
  if (regular_file_ && next_ < size_) platform::unread(fd_, size_ - next_);
}

int RedirectedKeyboard::poll_key() {
  // Bytes are unsigned, 0 to 255, so none can be mistaken for input_ended, which is -1.
  if (next_ < size_) return buffer_[next_++];
  return refill();
}

int RedirectedKeyboard::refill() {
  next_ = 0;
  size_ = 0;
  if (!platform::input_ready(fd_)) {
    count_wait();
    if (before_wait_) before_wait_();
  }
  size_ = platform::read_block(fd_, buffer_, sizeof buffer_);
  if (size_ == 0) return input_ended;
  return buffer_[next_++];
}

int RedirectedKeyboard::wait_key() {
  count_wait();
  if (before_wait_) before_wait_();
  std::int64_t no_keys = 0;
  for (;;) {
    // Rests fall only where the buffer is used up, so a key already read is not held back by one.
    // no_keys can therefore run well past no_key_burst before it is tested.
    if (next_ == size_ && (endless_zeros_ || (!regular_file_ && no_keys >= no_key_burst))) {
      rest_(rest_ms);
      no_keys = 0;
      // The zero device never gives a key: reading it would only cost time.
      if (endless_zeros_) continue;
    }
    int key = poll_key();
    if (key != 0) return key;
    ++no_keys;
  }
}

Polls RedirectedKeyboard::poll_many(std::int64_t count) {
  if (endless_zeros_) return {count, 0};
  Polls polls;
  while (polls.count < count) {
    if (next_ == size_) {
      // The block runs out: this poll reads the next one, as poll_key would. One that
      // has to wait for input ends the run of polls, so that the caller can look at the
      // files again after the wait.
      bool waits = !platform::input_ready(fd_);
      // Stopping here leaves the wait to the caller's next call, whose first poll then waits in
      // refill and ends that run.
      if (waits && polls.count > 0) break;
      ++polls.count;
      polls.key = refill();
      if (waits || polls.key == esc_key || polls.key == input_ended) break;
      continue;
    }
    std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(count - polls.count, static_cast<std::int64_t>(size_ - next_)));
    const unsigned char* from = buffer_ + next_;
    const void* esc = std::memchr(from, esc_key, wanted);
    // With ESC at offset 1 of 3 wanted bytes, taken is 2: ESC itself is used up and counted, and
    // the byte after it stays for a later poll.
    std::size_t taken = esc ? static_cast<const unsigned char*>(esc) - from + 1 : wanted;
    next_ += taken;
    polls.count += static_cast<std::int64_t>(taken);
    polls.key = buffer_[next_ - 1];
    if (esc) break;
  }
  return polls;
}

FlushingKeyboard::FlushingKeyboard(Keyboard& keys, std::function<void()> flush,
                                   std::int64_t interval_ms, Clock clock)
    : keys_(keys),
      flush_(std::move(flush)),
      interval_ms_(interval_ms),
      pacer_(interval_ms, std::move(clock)) {}

void FlushingKeyboard::flush_when_due() {
  if (pacer_.clock_due()) {
    std::int64_t now = pacer_.now();
    // The pacer may read the clock sooner than interval_ms after the last flush, as when 64 polls
    // pass within it, so the elapsed time is checked here too.
    if (now - last_flush_ms_ >= interval_ms_) {
      last_flush_ms_ = now;
      flush_();
    }
  }
}

int FlushingKeyboard::poll_key() {
  flush_when_due();
  return keys_.poll_key();
}

Polls FlushingKeyboard::poll_many(std::int64_t count) {
  flush_when_due();
  return keys_.poll_many(count);
}

int FlushingKeyboard::wait_key() {
  flush_();
  return keys_.wait_key();
}

void FlushingKeyboard::discard_and_wait_any() {
  flush_();
  keys_.discard_and_wait_any();
}

}  // namespace device
