#include "device/terminal_keyboard.h"

#include <algorithm>

namespace device {

TerminalKeyboard::TerminalKeyboard(platform::KeyInput& input, std::function<void()> before_look,
                                   Clock clock)
    : input_(input),
      before_look_(std::move(before_look)),
      clock_(clock),
      pacer_(look_interval_ms, std::move(clock)) {}

int TerminalKeyboard::poll_key() {
  // Nothing held and no clock reading due: most polls end here, without a system call.
  // (Polls that come seldom, slow reads between them, each read the clock, so that ESC
  // never waits for many of them.)
  if (!pacer_.clock_due() && !decoder_.incomplete()) return 0;
  std::int64_t now = pacer_.now();
  if (last_look_ms_ < 0 || now - last_look_ms_ >= look_interval_ms) look(now);
  int key = held_key(now);
  if (key < 0 && input_.ended()) return input_ended;
  return key < 0 ? 0 : key;
}

Polls TerminalKeyboard::poll_many(std::int64_t count) {
  Polls polls;
  if (count <= 0) return polls;
  std::int64_t now = pacer_.now();
  look(now);
  while (polls.count < count) {
    ++polls.count;
    int key = held_key(now);
    if (key < 0) {
      if (input_.ended()) return {polls.count, input_ended};
      return {count, 0};
    }
    polls.key = key;
    if (key == esc_key) break;
  }
  return polls;
}

void TerminalKeyboard::look(std::int64_t now) {
  last_look_ms_ = now;
  if (before_look_) before_look_();
  unsigned char bytes[256];
  for (;;) {
    std::size_t count = input_.read_now(bytes, sizeof bytes);
    decoder_.add(bytes, count, now);
    if (count < sizeof bytes) break;
  }
}

int TerminalKeyboard::held_key(std::int64_t now) {
  for (;;) {
    int key = decoder_.next_key(now);
    if (key >= 0 || !decoder_.incomplete()) return key;
    // An ESC, or the start of a character, waits here for the rest of its key, so that
    // the poll that finds an ESC is the one that answers 27.
    platform::InputState state =
        input_.wait(std::max<std::int64_t>(0, decoder_.incomplete_deadline() - now));
    now = clock_();
    if (state == platform::InputState::ready) {
      look(now);
    } else {
      return decoder_.next_key(decoder_.incomplete_deadline());
    }
  }
}

int TerminalKeyboard::wait_for_key() {
  if (before_look_) before_look_();
  for (;;) {
    int key = held_key(clock_());
    if (key >= 0) return key;
    platform::InputState state = input_.wait(-1);
    if (state == platform::InputState::ended) return input_ended;
    if (state == platform::InputState::ready) look(clock_());
  }
}

int TerminalKeyboard::wait_key() {
  count_wait();
  for (;;) {
    int key = wait_for_key();
    if (key != 0) return key;
  }
}

void TerminalKeyboard::throw_away_waiting() {
  unsigned char bytes[256];
  while (input_.read_now(bytes, sizeof bytes) == sizeof bytes) {
  }
}

void TerminalKeyboard::discard_and_wait_any() {
  count_wait();
  if (before_look_) before_look_();
  // Keys typed during the pause are thrown away with the rest.
  std::int64_t deadline = clock_() + discard_delay_ms;
  for (std::int64_t left = discard_delay_ms; left > 0; left = deadline - clock_()) {
    platform::InputState state = input_.wait(left);
    if (state == platform::InputState::ended) return;
    if (state == platform::InputState::ready) throw_away_waiting();
  }
  input_.discard();
  decoder_.clear();
  wait_for_key();
}

}  // namespace device
