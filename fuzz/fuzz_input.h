// Reads a fuzzer's input as a stream of small decisions and pieces of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return at_ == data_.size(); }
  // The next byte, 0 once the input is used up.
  std::uint8_t byte() { return empty() ? 0 : static_cast<std::uint8_t>(data_[at_++]); }
  // The next eight bytes as one number, short ones padded with 0.
  std::uint64_t word() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
      value = value << 8 | byte();
    return value;
  }
  // Up to length bytes.
  std::string_view bytes(std::size_t length) {
    std::string_view piece = data_.substr(at_, length);
    at_ += piece.size();
    return piece;
  }
  // A piece whose length is given by the byte in front of it.
  std::string_view counted() { return bytes(byte()); }
  std::string_view rest() { return bytes(data_.size() - at_); }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

}  // namespace fuzz
