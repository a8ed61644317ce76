/*
 * Answers one client over a pair of descriptors, with a single file behind it. serve_file sends
 * the greeting and the file's length, then feeds what it reads to a frame decoder and hands each
 * complete frame to answer, which writes exactly one reply through send unless its digest work is
 * cancelled. A failed file read is itself a reply and serving goes on; a failed write or a
 * malformed request ends the loop with status 2.
 */
#include "compare/remote_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "compare/block_digests.h"
#include "compare/remote_protocol.h"
#include "platform/child_process.h"
#include "platform/file.h"
#include "platform/output.h"

namespace compare {

namespace {

using remote::FrameType;

bool send(int out, FrameType type, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> bytes = remote::encode_frame(type, payload);
  return platform::write_all(out, bytes.data(), bytes.size()) == 0;
}

// Answers one request; false when the answer could not be written.
bool answer(int out, BlockDigester& digester, const remote::Frame& frame) {
  if (frame.type == FrameType::digest_request) {
    remote::DigestRequest request = remote::read_digest_request(frame);
    // A client that has gone is not digested for: the server ends with its link, not
    // after reading what nobody will ask for again.
    BlockDigester::Result result =
        digester.digests(request.offset, request.block_size, request.count,
                         [out] { return !platform::reader_gone(out); });
    // Cancelled means the reader of out is gone, so no frame is sent, and serve_file stops as it
    // does after a failed write.
    if (result.error == ECANCELED) return false;
    if (result.error != 0) {
      return send(out, FrameType::read_failed,
                  remote::read_failed_payload(result.error, result.error_offset,
                                              std::strerror(result.error)));
    }
    auto level = static_cast<std::size_t>(remote::level_of(request.block_size));
    return send(out, FrameType::digests, remote::digests_payload(result.digests, level));
  }
  if (frame.type == FrameType::extent_request) {
    std::int64_t offset = remote::read_extent_request(frame);
    platform::Extent extent = platform::extent_at(digester.fd(), offset);
    // An answer that says nothing of the offset would be refused: all is data then.
    if (extent.end <= offset) extent = {false, offset + 1};
    // If the extent at offset 500 comes back ending at 500 or before, the reply is data up to 501,
    // so its end lies past the offset asked about.
    return send(out, FrameType::extent, remote::extent_payload({extent.hole, extent.end}));
  }
  remote::ReadRequest request = remote::read_read_request(frame);
  // With a length of 100, a request for 10 bytes at 95 gets 5, and one at 120 gets 0 and so an
  // empty data frame. Clamping before the buffer is made keeps its size within the length found at
  // opening.
  std::int64_t size = std::clamp<std::int64_t>(digester.length() - request.offset, 0, request.size);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  std::int64_t arrived = 0;
  int error = size > 0 ? digester.read(request.offset, bytes.data(), size, &arrived) : 0;
  if (error != 0) {
    return send(out, FrameType::read_failed,
                remote::read_failed_payload(error, request.offset, std::strerror(error)));
  }
  // Only what is there: a file cut since it was opened answers short.
  bytes.resize(static_cast<std::size_t>(arrived));
  return send(out, FrameType::data, bytes);
}

}  // namespace

int serve_file(const std::string& path, int in, int out) {
  if (!send(out, FrameType::greeting, remote::greeting_payload(remote::protocol_version))) return 2;
  platform::OpenResult opened = platform::open_for_reading(path);
  if (opened.error != 0) {
    send(out, FrameType::open_failed,
         remote::open_failed_payload(opened.error, std::strerror(opened.error)));
    return 0;
  }
  platform::LengthResult length = platform::length_of(opened.fd);
  if (length.error != 0) {
    send(out, FrameType::open_failed,
         remote::open_failed_payload(length.error, std::strerror(length.error)));
    platform::close_file(opened.fd);
    return 0;
  }
  int status = 0;
  if (send(out, FrameType::opened, remote::opened_payload(length.length))) {
    // Lives only inside this block, so it is destroyed before the descriptor it works on is closed
    // below.
    BlockDigester digester(opened.fd, length.length);
    remote::FrameDecoder decoder(remote::Direction::to_server);
    std::vector<unsigned char> chunk(std::size_t{64} * 1024);
    remote::Frame frame;
    try {
      for (bool open = true; open;) {
        long got = platform::read_some(in, chunk.data(), chunk.size());
        // The end of input and a read error both leave the status at 0.
        if (got <= 0) break;
        decoder.feed(chunk.data(), static_cast<std::size_t>(got));
        // One read may bring several requests or only part of one; the decoder keeps an incomplete
        // frame until the next feed.
        while (decoder.next(frame)) {
          if (!answer(out, digester, frame)) {
            // The break leaves only the inner loop; clearing open ends the outer one.
            open = false;
            status = 2;
            break;
          }
        }
      }
    } catch (const remote::ProtocolError&) {
      status = 2;
    }
  }
  platform::close_file(opened.fd);
  return status;
}

}  // namespace compare
