// Bytes from the other end of a remote link, in any pieces: the decoder gives only frames
// of known types within their bounds, holds no more than one frame and a piece, and every
// payload reader either reads a payload whole or refuses it with a ProtocolError.
#include <cstdint>
#include <cstdlib>

#include "compare/remote_protocol.h"
#include "fuzz_input.h"

namespace {

using compare::remote::FrameType;
namespace remote = compare::remote;

// Reads the payload as its type says, checking what the reader promises.
void read_payload(const remote::Frame& frame, fuzz::FuzzInput& in) {
  switch (frame.type) {
    case FrameType::greeting:
      remote::read_greeting(frame);
      break;
    case FrameType::opened:
      if (remote::read_opened(frame) < 0) std::abort();
      break;
    case FrameType::open_failed:
    case FrameType::read_failed: {
      remote::Failure failure = remote::read_failure(frame);
      if (failure.error <= 0 || failure.text.size() > remote::max_text_size) std::abort();
      break;
    }
    case FrameType::digests: {
      std::size_t level = in.byte() % remote::level_sizes.size();
      auto count = static_cast<std::int64_t>(1 + in.word() % remote::max_digest_count);
      if (remote::read_digests(frame, level, count).size() != static_cast<std::size_t>(count))
        std::abort();
      break;
    }
    case FrameType::data:
      break;
    case FrameType::digest_request: {
      remote::DigestRequest request = remote::read_digest_request(frame);
      if (request.count < 1 || request.count > remote::max_digest_count || request.offset < 0 ||
          remote::level_of(request.block_size) < 0)
        std::abort();
      break;
    }
    case FrameType::read_request: {
      remote::ReadRequest request = remote::read_read_request(frame);
      if (request.size < 1 || request.size > remote::max_read_size) std::abort();
      break;
    }
    case FrameType::extent_request:
      if (remote::read_extent_request(frame) < 0) std::abort();
      break;
    case FrameType::extent: {
      std::int64_t offset = static_cast<std::int64_t>(in.word() >> 1);
      if (remote::read_extent(frame, offset).end <= offset) std::abort();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  auto direction = in.byte() % 2 == 0 ? remote::Direction::to_client : remote::Direction::to_server;
  remote::FrameDecoder decoder(direction);
  remote::Frame frame;
  std::size_t largest = 0;
  for (FrameType type : {FrameType::digests, FrameType::data})
    largest = std::max(largest, remote::max_payload(type));
  try {
    while (!in.empty()) {
      std::string_view piece = in.bytes(1 + in.byte() % 64);
      decoder.feed(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
      while (decoder.next(frame)) {
        if (frame.payload.size() > remote::max_payload(frame.type)) std::abort();
        try {
          read_payload(frame, in);
        } catch (const remote::ProtocolError&) {
          // Refused, as a wrong payload must be.
        }
      }
      if (decoder.pending() > remote::frame_header_size + largest + piece.size()) std::abort();
    }
  } catch (const remote::ProtocolError&) {
    // A header refused: the link ends there.
  }
  return 0;
}
