// Terminal bytes arriving in any pieces at any times: every key has a code from 0 to
// 255, no key comes from nothing, and once the escape wait has passed nothing is left
// half-decoded.
#include <cstdint>
#include <cstdlib>

#include "device/key_decoder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  device::KeyDecoder decoder;
  std::int64_t now = 1000;
  std::size_t bytes_added = 0;
  std::size_t keys_taken = 0;
  auto take_keys = [&](std::int64_t at) {
    for (int key; (key = decoder.next_key(at)) >= 0;) {
      if (key > 255) std::abort();
      ++keys_taken;
    }
  };
  while (!in.empty()) {
    // A gap of 0 to 63 ms before the piece: around the escape wait either way.
    now += in.byte() % 64;
    std::string_view piece = in.bytes(in.byte() % 16);
    decoder.add(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), now);
    bytes_added += piece.size();
    take_keys(now);
    if (keys_taken > bytes_added) std::abort();
  }
  take_keys(decoder.incomplete_deadline());
  if (decoder.incomplete() || keys_taken > bytes_added) std::abort();
  return 0;
}
