// The key decoder: sorts the bytes a terminal sends into keys (escape sequences and UTF-8
// characters as one key each), waiting briefly for the rest of a sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace device {

// Sorts terminal bytes into keys. A key the terminal sends as an escape sequence has
// the code 0; a lone ESC is 27 once no more bytes follow it in time.
class KeyDecoder {
 public:
  static constexpr std::int64_t escape_wait_ms = 30;

  // Room for the keys of many reads is taken up front: the fatal report for a failed
  // allocation reads keys too.
  KeyDecoder() { bytes_.reserve(4096); }

  void add(const unsigned char* bytes, std::size_t size, std::int64_t now_ms);
  // The oldest complete key, or -1 when none is complete yet.
  int next_key(std::int64_t now_ms);
  // Whether bytes wait that may still grow into a longer key.
  bool incomplete() const { return !bytes_.empty(); }
  // When an incomplete key stops waiting for the rest of itself.
  std::int64_t incomplete_deadline() const { return last_arrival_ms_ + escape_wait_ms; }
  void clear();

 private:
  // Length of the key at the front of bytes_, or 0 when more bytes may complete it.
  std::size_t key_length(bool may_wait) const;
  int key_code(std::size_t length) const;

  std::string bytes_;
  std::int64_t last_arrival_ms_ = 0;
};

}  // namespace device
