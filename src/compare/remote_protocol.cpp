/*
 * Builds and reads the frames that a client and a file server exchange, and computes the block
 * digests they carry. On the way out a payload function fills a PayloadWriter, and encode_frame
 * puts the type and length in front. On the way in FrameDecoder cuts frames from the byte stream
 * by their headers, then the read function for the expected message checks the type and the values
 * through a PayloadReader. A digests payload names neither its level nor its count, so its reader
 * must be given the ones that were requested.
 */
#include "compare/remote_protocol.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace compare::remote {

namespace {

// Little-endian whole numbers into and out of payloads.
class PayloadWriter {
 public:
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  // Shifting fixes the byte order whatever the machine's own is: 0x01020304 goes out as 04 03 02
  // 01.
  void u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
  void u64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
      bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
  // The bits pass unchanged, so -1 travels as eight 0xff bytes and comes back as -1. Refusing
  // negative values is left to the read functions.
  void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
  // The cut at max_text_size keeps a long message within max_payload, past which the receiving
  // decoder would refuse the frame. It counts bytes, so it can fall inside a multibyte character.
  // No length is written: the reader must know it or take all that is left.
  void text(std::string_view text) {
    for (char c : text.substr(0, max_text_size))
      bytes_.push_back(static_cast<unsigned char>(c));
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::vector<unsigned char> take() { return std::move(bytes_); }

 private:
  std::vector<unsigned char> bytes_;
};

// Takes fields in the order they were written and throws instead of reading past the end. It holds
// a reference to the frame's payload, so the frame must outlive the reader and stay unchanged
// meanwhile.
class PayloadReader {
 public:
  explicit PayloadReader(const Frame& frame) : bytes_(frame.payload) {}
  std::uint8_t u8() {
    need(1);
    return bytes_[at_++];
  }
  std::uint32_t u32() {
    need(4);
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(bytes_[at_++]) << (8 * i);
    return value;
  }
  std::uint64_t u64() {
    need(8);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
      value |= static_cast<std::uint64_t>(bytes_[at_++]) << (8 * i);
    return value;
  }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  std::string rest() {
    std::string text(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.end());
    at_ = bytes_.size();
    return text;
  }
  bool done() const { return at_ == bytes_.size(); }
  void expect_done() const {
    if (!done()) throw ProtocolError("a frame longer than its content");
  }

 private:
  // at_ never passes the size, because every fixed-size read comes through here first, so the
  // subtraction cannot wrap.
  void need(std::size_t count) const {
    if (bytes_.size() - at_ < count) throw ProtocolError("a frame shorter than its content");
  }
  const std::vector<unsigned char>& bytes_;
  std::size_t at_ = 0;
};

void expect_type(const Frame& frame, FrameType type) {
  if (frame.type != type) throw ProtocolError("a frame out of order");
}

// A header byte is cast to FrameType without a check, so it may match no case. It then reaches the
// final return, which is how an unknown type is refused in both directions. A new type needs a
// case here and in max_payload.
bool sent_to(FrameType type, Direction direction) {
  switch (type) {
    case FrameType::greeting:
    case FrameType::opened:
    case FrameType::open_failed:
    case FrameType::digests:
    case FrameType::data:
    case FrameType::read_failed:
    case FrameType::extent:
      return direction == Direction::to_client;
    case FrameType::digest_request:
    case FrameType::read_request:
    case FrameType::extent_request:
      return direction == Direction::to_server;
  }
  return false;
}

// Each entry of a digests payload opens with a tag: 0 is followed by a run length of 4 bytes, 1 by
// the two 8-byte halves of a digest, which makes 1 + 8 + 8 = 17 bytes.
constexpr std::uint8_t zero_run_tag = 0;
constexpr std::uint8_t digest_tag = 1;
constexpr std::size_t digest_entry_size = 17;

}  // namespace

Digest digest_of(const unsigned char* data, std::size_t size) {
  XXH128_hash_t hash = XXH3_128bits(data, size);
  return {hash.low64, hash.high64};
}

const Digest& zero_digest(std::size_t level) {
  // Computed once, on the first call, with the initialization that C++ makes thread-safe for local
  // statics. The references handed out stay valid until the program ends.
  static const std::array<Digest, level_sizes.size()> digests = [] {
    // Each level's zeros fed in pieces: the same digest as of the whole block at once,
    // without a block's worth of memory.
    std::array<Digest, level_sizes.size()> made;
    static const std::array<unsigned char, 4096> zeros{};
    XXH3_state_t* state = XXH3_createState();
    for (std::size_t i = 0; i < level_sizes.size(); ++i) {
      XXH3_128bits_reset(state);
      // This relies on every level size being a multiple of 4096: 4 MiB takes 1024 rounds and 4
      // KiB takes one. A size that is not a multiple would be overshot and give the digest of a
      // longer block.
      for (std::int64_t fed = 0; fed < level_sizes[i]; fed += std::int64_t{zeros.size()})
        XXH3_128bits_update(state, zeros.data(), zeros.size());
      XXH128_hash_t hash = XXH3_128bits_digest(state);
      made[i] = {hash.low64, hash.high64};
    }
    XXH3_freeState(state);
    return made;
  }();
  // A level outside the table throws std::out_of_range, not ProtocolError, so the level has to be
  // valid before it comes here.
  return digests.at(level);
}

int level_of(std::int64_t block_size) {
  for (std::size_t i = 0; i < level_sizes.size(); ++i) {
    if (level_sizes[i] == block_size) return static_cast<int>(i);
  }
  return -1;
}

// FrameDecoder refuses whatever is larger, so a payload that gains a field needs its bound raised
// here too.
std::size_t max_payload(FrameType type) {
  switch (type) {
    case FrameType::greeting:
      return greeting_magic.size() + 4 + max_text_size;
    case FrameType::opened:
      return 8;
    case FrameType::open_failed:
      return 4 + max_text_size;
    case FrameType::read_failed:
      return 4 + 8 + max_text_size;
    case FrameType::digests:
      // The worst case is a reply with no zero block: 1024 entries of 17 bytes, 17408 in all.
      // Folding only makes it smaller, since even a run of one block takes 5 bytes instead of 17.
      return static_cast<std::size_t>(max_digest_count) * digest_entry_size;
    case FrameType::data:
      return static_cast<std::size_t>(max_read_size);
    case FrameType::digest_request:
      return 8 + 8 + 4;
    case FrameType::read_request:
      return 8 + 4;
    case FrameType::extent_request:
      return 8;
    case FrameType::extent:
      return 1 + 8;
  }
  return 0;
}

std::vector<unsigned char> encode_frame(FrameType type, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> bytes;
  bytes.reserve(frame_header_size + payload.size());
  bytes.push_back(static_cast<unsigned char>(type));
  // The length field has 32 bits and the size is not compared with max_payload here; callers keep
  // within that bound, or the other end refuses the frame.
  auto size = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<unsigned char>(size >> (8 * i)));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

void FrameDecoder::feed(const unsigned char* data, std::size_t size) {
  // What has been taken is dropped before the buffer grows.
  if (start_ > 0) {
    // Dropping taken bytes here, and not in next, moves the remainder once per feed even when one
    // feed brought many small frames.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

// Call it until it returns false, since one feed may complete several frames. When it throws,
// start_ has not moved, so the next call meets the same bad header again: the stream cannot be
// resumed after an error.
bool FrameDecoder::next(Frame& frame) {
  if (pending() < frame_header_size) return false;
  const unsigned char* header = buffer_.data() + start_;
  auto type = static_cast<FrameType>(header[0]);
  if (!sent_to(type, direction_))
    throw ProtocolError("a frame of unknown type " + std::to_string(header[0]));
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<std::uint32_t>(header[1 + i]) << (8 * i);
  // Tested before waiting for the payload; otherwise a header claiming nearly 4 GiB would let the
  // buffer grow towards that size.
  if (size > max_payload(type)) throw ProtocolError("an oversized frame");
  // Nothing has been consumed at this point, so the header is simply read again once more bytes
  // have come.
  if (pending() - frame_header_size < size) return false;
  frame.type = type;
  const unsigned char* payload = header + frame_header_size;
  frame.payload.assign(payload, payload + size);
  start_ += frame_header_size + size;
  return true;
}

std::vector<unsigned char> greeting_payload(std::uint32_t version) {
  PayloadWriter writer;
  writer.text(greeting_magic);
  writer.u32(version);
  return writer.take();
}

std::uint32_t read_greeting(const Frame& frame) {
  expect_type(frame, FrameType::greeting);
  // The size is tested first because std::equal reads as many payload bytes as the magic has.
  if (frame.payload.size() < greeting_magic.size() + 4 ||
      !std::equal(greeting_magic.begin(), greeting_magic.end(), frame.payload.begin()))
    throw ProtocolError("no duoscan greeting");
  std::uint32_t version = 0;
  for (std::size_t i = 0; i < 4; ++i)
    version |= static_cast<std::uint32_t>(frame.payload[greeting_magic.size() + i]) << (8 * i);
  // A later version may say more after its number.
  return version;
}

std::vector<unsigned char> opened_payload(std::int64_t length) {
  PayloadWriter writer;
  writer.i64(length);
  return writer.take();
}

std::int64_t read_opened(const Frame& frame) {
  expect_type(frame, FrameType::opened);
  PayloadReader reader(frame);
  std::int64_t length = reader.i64();
  reader.expect_done();
  if (length < 0) throw ProtocolError("a negative length");
  return length;
}

std::vector<unsigned char> open_failed_payload(int error, std::string_view text) {
  PayloadWriter writer;
  writer.u32(static_cast<std::uint32_t>(error));
  writer.text(text);
  return writer.take();
}

std::vector<unsigned char> read_failed_payload(int error, std::int64_t offset,
                                               std::string_view text) {
  PayloadWriter writer;
  writer.u32(static_cast<std::uint32_t>(error));
  writer.i64(offset);
  writer.text(text);
  return writer.take();
}

Failure read_failure(const Frame& frame) {
  if (frame.type != FrameType::open_failed && frame.type != FrameType::read_failed)
    throw ProtocolError("a frame out of order");
  PayloadReader reader(frame);
  Failure failure;
  // Anything but a small positive errno says only that it failed.
  std::uint32_t error = reader.u32();
  // 2 stays 2, while 0 and 4096 both become 5. A negative errno was cast to unsigned by the
  // writer, so it arrives as a huge number and becomes 5 as well.
  failure.error = error > 0 && error < 4096 ? static_cast<int>(error) : 5;
  if (frame.type == FrameType::read_failed) {
    failure.offset = reader.i64();
    if (failure.offset < 0) throw ProtocolError("a negative offset");
  }
  failure.text = reader.rest();
  return failure;
}

std::vector<unsigned char> digest_request_payload(const DigestRequest& request) {
  PayloadWriter writer;
  writer.i64(request.offset);
  writer.i64(request.block_size);
  writer.u32(static_cast<std::uint32_t>(request.count));
  return writer.take();
}

DigestRequest read_digest_request(const Frame& frame) {
  expect_type(frame, FrameType::digest_request);
  PayloadReader reader(frame);
  DigestRequest request;
  request.offset = reader.i64();
  request.block_size = reader.i64();
  request.count = reader.u32();
  reader.expect_done();
  // The level and the count are checked before the product below is formed. With both in bounds it
  // is at most 1024 blocks of 4 MiB, 2^32 bytes, so neither the multiplication nor the subtraction
  // can overflow.
  if (level_of(request.block_size) < 0) throw ProtocolError("a block size of no level");
  if (request.offset < 0) throw ProtocolError("a negative offset");
  if (request.count < 1 || request.count > max_digest_count)
    throw ProtocolError("a count out of bounds");
  // The last block must end at an offset that can be held.
  if (request.offset >
      std::numeric_limits<std::int64_t>::max() - request.count * request.block_size)
    throw ProtocolError("an offset out of bounds");
  return request;
}

std::vector<unsigned char> digests_payload(const std::vector<Digest>& digests, std::size_t level) {
  PayloadWriter writer;
  const Digest& zero = zero_digest(level);
  // The loop head has no step because each branch advances i by what it wrote. Two zero blocks and
  // one other become tag 0 with run 2, then tag 1 with the digest: 5 + 17 = 22 bytes.
  for (std::size_t i = 0; i < digests.size();) {
    if (digests[i] == zero) {
      std::size_t run = 1;
      while (i + run < digests.size() && digests[i + run] == zero)
        ++run;
      writer.u8(zero_run_tag);
      writer.u32(static_cast<std::uint32_t>(run));
      i += run;
    } else {
      writer.u8(digest_tag);
      writer.u64(digests[i].low);
      writer.u64(digests[i].high);
      ++i;
    }
  }
  return writer.take();
}

// level and count must be those of this end's own request, not values from the frame. count sizes
// the reservation, and a wrong level would fill the runs with another level's zero digest without
// an error.
std::vector<Digest> read_digests(const Frame& frame, std::size_t level, std::int64_t count) {
  expect_type(frame, FrameType::digests);
  PayloadReader reader(frame);
  std::vector<Digest> digests;
  digests.reserve(static_cast<std::size_t>(count));
  const Digest& zero = zero_digest(level);
  while (!reader.done()) {
    std::uint8_t tag = reader.u8();
    if (tag == zero_run_tag) {
      std::uint32_t run = reader.u32();
      // The run is held against the room left before anything is inserted, so a run of 0xffffffff
      // allocates nothing. The digests so far never exceed count, so the subtraction cannot wrap.
      // An empty run is refused too.
      if (run == 0 || run > static_cast<std::uint64_t>(count) - digests.size())
        throw ProtocolError("more digests than asked for");
      digests.insert(digests.end(), run, zero);
    } else if (tag == digest_tag) {
      if (digests.size() >= static_cast<std::size_t>(count))
        throw ProtocolError("more digests than asked for");
      Digest digest;
      digest.low = reader.u64();
      digest.high = reader.u64();
      digests.push_back(digest);
    } else {
      throw ProtocolError("a digest of unknown kind");
    }
  }
  if (digests.size() != static_cast<std::size_t>(count))
    throw ProtocolError("fewer digests than asked for");
  return digests;
}

std::vector<unsigned char> read_request_payload(const ReadRequest& request) {
  PayloadWriter writer;
  writer.i64(request.offset);
  writer.u32(static_cast<std::uint32_t>(request.size));
  return writer.take();
}

ReadRequest read_read_request(const Frame& frame) {
  expect_type(frame, FrameType::read_request);
  PayloadReader reader(frame);
  ReadRequest request;
  request.offset = reader.i64();
  request.size = reader.u32();
  reader.expect_done();
  if (request.offset < 0 || request.size < 1 || request.size > max_read_size)
    throw ProtocolError("a read out of bounds");
  // Written as a subtraction because offset + size could itself overflow; size is already known to
  // be small and positive.
  if (request.offset > std::numeric_limits<std::int64_t>::max() - request.size)
    throw ProtocolError("a read out of bounds");
  return request;
}

std::vector<unsigned char> extent_request_payload(std::int64_t offset) {
  PayloadWriter writer;
  writer.i64(offset);
  return writer.take();
}

std::int64_t read_extent_request(const Frame& frame) {
  expect_type(frame, FrameType::extent_request);
  PayloadReader reader(frame);
  std::int64_t offset = reader.i64();
  reader.expect_done();
  if (offset < 0) throw ProtocolError("a negative offset");
  return offset;
}

std::vector<unsigned char> extent_payload(const Stretch& stretch) {
  PayloadWriter writer;
  writer.u8(stretch.hole ? 1 : 0);
  writer.i64(stretch.end);
  return writer.take();
}

Stretch read_extent(const Frame& frame, std::int64_t offset) {
  expect_type(frame, FrameType::extent);
  PayloadReader reader(frame);
  std::uint8_t hole = reader.u8();
  Stretch stretch{hole == 1, reader.i64()};
  reader.expect_done();
  // Any tag other than 1 has been stored as data by now, so an unknown one has to be refused
  // before the stretch is returned.
  if (hole > 1) throw ProtocolError("a stretch of unknown kind");
  // An end equal to the offset is refused as well: a caller stepping from one end to the next
  // would stay in place.
  if (stretch.end <= offset) throw ProtocolError("a stretch that ends before its offset");
  return stretch;
}

}  // namespace compare::remote
