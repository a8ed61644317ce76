// Bytes typed at a terminal, as the keyboard reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class InputState { ready, timed_out, ended };

// Bytes typed at a terminal.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // Up to size bytes that are already waiting; 0 when there are none. Never waits.
  virtual std::size_t read_now(unsigned char* buffer, std::size_t size) = 0;
  // Waits until a byte can be read, at most timeout_ms (negative: no limit).
  virtual InputState wait(std::int64_t timeout_ms) = 0;
  // Throws away every byte typed so far.
  virtual void discard() = 0;
  // The terminal has hung up: no byte will ever come again.
  virtual bool ended() const = 0;
};

}  // namespace platform
