#include "device/key_decoder.h"

#include "platform/verify.h"

namespace device {

namespace {

constexpr unsigned char escape = 0x1b;

bool is_continuation(unsigned char c) {
  return c >= 0x80 && c < 0xC0;
}

// The length a UTF-8 character announces by its first byte; 1 for any other byte.
std::size_t announced_length(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

void KeyDecoder::add(const unsigned char* bytes, std::size_t size, std::int64_t now_ms) {
  if (size == 0) return;
  bytes_.append(reinterpret_cast<const char*>(bytes), size);
  last_arrival_ms_ = now_ms;
}

void KeyDecoder::clear() {
  bytes_.clear();
}

int KeyDecoder::next_key(std::int64_t now_ms) {
  if (bytes_.empty()) return -1;
  std::size_t length = key_length(now_ms < incomplete_deadline());
  if (length == 0) return -1;
  platform::verify(length <= bytes_.size());
  int code = key_code(length);
  bytes_.erase(0, length);
  return code;
}

std::size_t KeyDecoder::key_length(bool may_wait) const {
  auto at = [this](std::size_t i) { return static_cast<unsigned char>(bytes_[i]); };
  const std::size_t size = bytes_.size();
  // A key from position start whose end has not arrived: wait for it while that may
  // still happen, else it is whatever has arrived from start on.
  auto cut_short = [may_wait, size](std::size_t start) {
    return may_wait ? std::size_t{0} : size - start;
  };
  // A UTF-8 character from position start.
  auto character = [&](std::size_t start) -> std::size_t {
    std::size_t wanted = announced_length(at(start));
    std::size_t i = start + 1;
    while (i < size && i - start < wanted && is_continuation(at(i)))
      ++i;
    if (i - start < wanted && i == size && may_wait) return 0;
    return i - start;
  };
  // A CSI (ESC [) or SS3 (ESC O) sequence from position start, the ESC.
  auto sequence = [&](std::size_t start) -> std::size_t {
    std::size_t i = start + 2;
    if (at(start + 1) == '[' && i < size && at(i) == '[') {
      // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
      return i + 1 < size ? i + 2 - start : cut_short(start);
    }
    while (i < size && at(i) >= 0x20 && at(i) < 0x40)
      ++i;
    if (i == size) return cut_short(start);
    if (at(i) >= 0x40 && at(i) < 0x7F) return i + 1 - start;
    return i - start;  // broken off by a byte that cannot be part of it
  };

  unsigned char first = at(0);
  if (first != escape) return character(0);
  if (size == 1) return may_wait ? 0 : 1;
  unsigned char second = at(1);
  if (second == '[' || second == 'O') return sequence(0);
  if (second == escape) {
    // Alt with a cursor or function key; otherwise the first ESC stands alone.
    if (size == 2) return may_wait ? 0 : 1;
    if (at(2) == '[' || at(2) == 'O') {
      std::size_t rest = sequence(1);
      return rest == 0 ? 0 : rest + 1;
    }
    return 1;
  }
  // Alt with a character.
  std::size_t rest = character(1);
  return rest == 0 ? 0 : rest + 1;
}

int KeyDecoder::key_code(std::size_t length) const {
  unsigned char first = static_cast<unsigned char>(bytes_[0]);
  if (first == escape) return length == 1 ? 27 : 0;
  if (first == 127) return 8;  // the Backspace key of most terminals
  return first;
}

}  // namespace device
