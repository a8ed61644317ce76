// The protocol between duoscan and the duoscan it runs on another host to serve one file:
// frames of bounded size, the messages they carry, and the digests of blocks. The server
// speaks first (its greeting says the version); every frame that the other end sends is
// checked before it is used, so that a wrong one is a ProtocolError and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace compare::remote {

constexpr std::uint32_t protocol_version = 1;
// The greeting opens with these bytes, so that anything else on the link is told apart.
constexpr std::string_view greeting_magic = "duoscan-serve\n";

// The block sizes of the levels, largest first: each block of a level that differs is
// digested again in blocks of the next; a block of the last level that differs travels.
constexpr std::array<std::int64_t, 3> level_sizes = {std::int64_t{4} << 20, std::int64_t{128} << 10,
                                                     std::int64_t{4} << 10};
constexpr std::int64_t blocks_per_split = level_sizes[0] / level_sizes[1];
static_assert(level_sizes[1] / level_sizes[2] == blocks_per_split);

// The most blocks one digest request may ask for, and the most bytes one read may.
constexpr std::int64_t max_digest_count = 1024;
constexpr std::int64_t max_read_size = std::int64_t{1} << 20;
constexpr std::size_t max_text_size = 1024;

struct Digest {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend bool operator==(const Digest&, const Digest&) = default;
};

// XXH3-128 of size bytes.
Digest digest_of(const unsigned char* data, std::size_t size);
// The digest of a block of level_sizes[level] zeros (a hole, or past the end of a file).
const Digest& zero_digest(std::size_t level);
// The level of a block size; -1 for none.
int level_of(std::int64_t block_size);

enum class FrameType : std::uint8_t {
  // from the server
  greeting = 1,     // magic, version
  opened = 2,       // the file's length
  open_failed = 3,  // errno, text
  digests = 4,      // the blocks asked for, runs of zero blocks folded
  data = 5,         // the bytes asked for (fewer only past the end of the file)
  read_failed = 6,  // errno, offset, text
  // from the client
  digest_request = 7,  // offset, block size, count
  read_request = 8,    // offset, size
  extent_request = 9,  // offset
  // from the server
  extent = 10,  // hole or data, and where it ends, as the file system tells it
};

// Which end reads the frames: each accepts only the types the other end sends.
enum class Direction { to_client, to_server };

struct Frame {
  FrameType type = FrameType::greeting;
  std::vector<unsigned char> payload;
};

class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr std::size_t frame_header_size = 5;  // type, then the payload's length (4 bytes)

// The largest payload a frame of that type may have.
std::size_t max_payload(FrameType type);

// A frame as bytes.
std::vector<unsigned char> encode_frame(FrameType type, const std::vector<unsigned char>& payload);

// Frames out of a stream of bytes, one at a time. It holds at most one frame and what
// arrived after it: a header of an unknown type, of a type this end does not take, or of a
// length past the bound, is refused as soon as its five bytes have come.
class FrameDecoder {
 public:
  explicit FrameDecoder(Direction direction) : direction_(direction) {}
  void feed(const unsigned char* data, std::size_t size);
  // Takes the next whole frame into frame; false when more bytes are needed.
  bool next(Frame& frame);
  // Bytes received that are not yet a whole frame.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  Direction direction_;
  std::vector<unsigned char> buffer_;
  std::size_t start_ = 0;
};

// The payloads, built and read. A reader throws ProtocolError for a payload that does not
// hold exactly what its type says.
std::vector<unsigned char> greeting_payload(std::uint32_t version);
// The version the greeting says; a ProtocolError when it is no greeting of ours.
std::uint32_t read_greeting(const Frame& frame);

std::vector<unsigned char> opened_payload(std::int64_t length);
std::int64_t read_opened(const Frame& frame);

struct Failure {
  int error = 0;
  std::int64_t offset = -1;  // of a failed read
  std::string text;
};
std::vector<unsigned char> open_failed_payload(int error, std::string_view text);
std::vector<unsigned char> read_failed_payload(int error, std::int64_t offset,
                                               std::string_view text);
Failure read_failure(const Frame& frame);

struct DigestRequest {
  std::int64_t offset = 0;
  std::int64_t block_size = 0;
  std::int64_t count = 0;
};
std::vector<unsigned char> digest_request_payload(const DigestRequest& request);
// A request that asks for a level that does not exist, a negative offset, or too many
// blocks, is refused. The blocks start at the offset: a file compared from a skip has
// them there.
DigestRequest read_digest_request(const Frame& frame);

// Runs of zero digests go as a count; level says which digest is the zero one.
std::vector<unsigned char> digests_payload(const std::vector<Digest>& digests, std::size_t level);
// Exactly count digests, or a ProtocolError.
std::vector<Digest> read_digests(const Frame& frame, std::size_t level, std::int64_t count);

struct ReadRequest {
  std::int64_t offset = 0;
  std::int64_t size = 0;
};
std::vector<unsigned char> read_request_payload(const ReadRequest& request);
ReadRequest read_read_request(const Frame& frame);

// The stretch of the file that holds an offset: data, or a hole up to the next data (one
// with no data after it reaches the largest offset).
std::vector<unsigned char> extent_request_payload(std::int64_t offset);
std::int64_t read_extent_request(const Frame& frame);
struct Stretch {
  bool hole = false;
  std::int64_t end = 0;
};
std::vector<unsigned char> extent_payload(const Stretch& stretch);
// A stretch that ends at or before the offset asked about is refused.
Stretch read_extent(const Frame& frame, std::int64_t offset);

}  // namespace compare::remote
