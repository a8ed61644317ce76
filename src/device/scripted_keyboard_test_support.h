// The keyboard of the tests above the platform: scripted keys one per poll, then no key or
// the end of the input; it counts its polls and can act as if a poll or a wait waited.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "device/keyboard.h"

namespace device {

class ScriptedKeyboard final : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::deque<int> script, bool end_after = false)
      : keys(std::move(script)), end_after_script(end_after) {}

  std::deque<int> keys;
  bool end_after_script = false;  // once the keys are used up: the end of input, else no key
  std::int64_t polls = 0;
  std::function<void()> on_poll;  // runs at every poll, before its key is taken
  // on_wait runs at each wait for a key, and after poll number wait_after_poll as if that
  // poll had waited for its input (0: no poll waits).
  std::function<void()> on_wait;
  std::int64_t wait_after_poll = 0;

  int poll_key() override {
    ++polls;
    if (on_poll) on_poll();
    int key = keys.empty() ? (end_after_script ? input_ended : 0) : keys.front();
    if (!keys.empty()) keys.pop_front();
    if (polls == wait_after_poll) {
      count_wait();
      if (on_wait) on_wait();
    }
    return key;
  }
  // A run of polls ends after one that waits, as a keyboard's own would.
  Polls poll_many(std::int64_t count) override {
    if (wait_after_poll <= polls || wait_after_poll > polls + count)
      return Keyboard::poll_many(count);
    return Keyboard::poll_many(wait_after_poll - polls);
  }
  int wait_key() override {
    if (on_wait) on_wait();
    return Keyboard::wait_key();
  }
};

// n - 1 polls that find nothing, then ESC at poll n.
inline std::deque<int> esc_at_poll(std::int64_t n) {
  std::deque<int> keys(static_cast<std::size_t>(n - 1), 0);
  keys.push_back(esc_key);
  return keys;
}

}  // namespace device
