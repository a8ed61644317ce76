// The keyboard of a terminal in raw mode: turns the bytes a terminal sends into keys
// (escape sequences and UTF-8 characters as one key each) and keeps polls cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "device/key_decoder.h"
#include "device/keyboard.h"
#include "platform/clock.h"
#include "platform/key_input.h"

namespace device {

class TerminalKeyboard final : public Keyboard {
 public:
  // The terminal is read at most this often while polls find nothing.
  static constexpr std::int64_t look_interval_ms = 1;
  // The fatal report's pause before it throws type-ahead away.
  static constexpr std::int64_t discard_delay_ms = 300;

  // before_look runs each time the terminal is read and before every wait (the caller
  // flushes its output there).
  TerminalKeyboard(platform::KeyInput& input, std::function<void()> before_look,
                   Clock clock = platform::steady_milliseconds);

  int poll_key() override;
  // The polls pass in one go: the terminal is read once for all of them, and the keys it
  // held go one to a poll.
  Polls poll_many(std::int64_t count) override;
  int wait_key() override;
  void discard_and_wait_any() override;

 private:
  void look(std::int64_t now_ms);
  // Reads what waits and drops it: keys typed in the fatal report's pause go with the
  // rest, and a paste cannot outgrow the decoder's room, taken up front.
  void throw_away_waiting();
  // The oldest key read, waiting briefly for the rest of one that has begun; -1: none.
  int held_key(std::int64_t now_ms);
  // Waits until a key is complete or the input ends; returns the key or input_ended.
  int wait_for_key();

  platform::KeyInput& input_;
  std::function<void()> before_look_;
  Clock clock_;
  KeyDecoder decoder_;
  PollPacer pacer_;
  std::int64_t last_look_ms_ = -1;
};

}  // namespace device
