// The keyboard: one poll at a time. On a terminal a poll waits only for the rest of a key
// that has begun (up to 30 ms after its last byte); redirected, it takes one byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "device/poll_pacer.h"
#include "platform/clock.h"

namespace device {

constexpr int esc_key = 27;
// What a poll gives when redirected standard input has reached its end.
constexpr int input_ended = -1;

// What a run of polls gave: how many were made, and the key of the last one.
struct Polls {
  std::int64_t count = 0;
  int key = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The code of the next waiting key, 0 when nothing usable is waiting, or input_ended.
  virtual int poll_key() = 0;
  // Up to count polls, one after the other, ending early after one that gives ESC or
  // input_ended, or one that had to wait for input. Each behaves as poll_key would; a
  // keyboard may make them in one go.
  virtual Polls poll_many(std::int64_t count);
  // Polls until a key with a non-zero code arrives, or the input ends.
  virtual int wait_key();
  // Throws away what has been typed, then waits for any one key.
  virtual void discard_and_wait_any();

  // How many times so far a poll or a wait waited for input. The world may have changed
  // meanwhile: a caller that keeps what it read of it reads it again after one.
  virtual std::int64_t waits() const { return waits_; }

 protected:
  void count_wait() { ++waits_; }

 private:
  std::int64_t waits_ = 0;
};

// No keyboard at all, for runs that read no keys: standard input is left alone. Polls find
// nothing; a wait ends at once as if the input had ended, since no key will ever come.
class NoKeys final : public Keyboard {
 public:
  // pass: a wait ends as if a key had been pressed, for a run that reads one of its files
  // from standard input: no key can come there, and a pause must not end the run.
  enum class Waits { end, pass };
  explicit NoKeys(Waits waits = Waits::end)
      : wait_answer_(waits == Waits::pass ? ' ' : input_ended) {}

  int poll_key() override { return 0; }
  Polls poll_many(std::int64_t count) override { return {count, 0}; }
  int wait_key() override { return wait_answer_; }
  void discard_and_wait_any() override {}

 private:
  int wait_answer_;
};

// Standard input redirected from a file, a pipe or a device: each poll takes one byte,
// read in blocks so that most polls cost no system call.
class RedirectedKeyboard final : public Keyboard {
 public:
  using Rest = std::function<void(std::int64_t ms)>;

  // before_wait runs before a read that would block (the caller flushes its output); rest
  // sleeps between bursts of a wait.
  RedirectedKeyboard(int fd, std::function<void()> before_wait,
                     Rest rest = platform::sleep_milliseconds);
  // What was read ahead of the polls goes back to input that can seek (a file), for
  // whoever reads it next.
  ~RedirectedKeyboard() override;
  RedirectedKeyboard(const RedirectedKeyboard&) = delete;
  RedirectedKeyboard& operator=(const RedirectedKeyboard&) = delete;
  int poll_key() override;
  // Takes the bytes of many polls at once (none from the zero device).
  Polls poll_many(std::int64_t count) override;
  // Flushes first, whatever the input holds. Input that gives only "no key" bytes (the
  // zero device, say) is read in bursts with rests between them, so that the wait costs
  // next to nothing; a key within a burst is taken at once. A regular file has all its
  // bytes already: it is read straight on.
  int wait_key() override;

  static constexpr std::int64_t no_key_burst = 4096;
  static constexpr std::int64_t rest_ms = 10;

 private:
  int refill();

  int fd_;
  std::function<void()> before_wait_;
  Rest rest_;
  bool endless_zeros_;  // no byte of it is ever anything but 0
  bool regular_file_;
  unsigned char buffer_[1 << 16] = {};
  std::size_t next_ = 0;
  std::size_t size_ = 0;
};

// Another keyboard whose polls also flush the output now and then, so that a screen
// never lags behind a scan whose keys come from elsewhere.
class FlushingKeyboard final : public Keyboard {
 public:
  // flush runs at most once every interval_ms of polls, and before every wait.
  FlushingKeyboard(Keyboard& keys, std::function<void()> flush, std::int64_t interval_ms,
                   Clock clock);
  int poll_key() override;
  Polls poll_many(std::int64_t count) override;
  int wait_key() override;
  void discard_and_wait_any() override;
  std::int64_t waits() const override { return keys_.waits(); }

 private:
  void flush_when_due();

  Keyboard& keys_;
  std::function<void()> flush_;
  std::int64_t interval_ms_;
  PollPacer pacer_;
  std::int64_t last_flush_ms_ = 0;
};

}  // namespace device
