/*
 * Checks the payload builders against their readers, the readers against wrong bytes written by
 * hand, and the decoder against streams cut at awkward points. The reader tests make their frames
 * with frame_of, which bypasses encode_frame and FrameDecoder, so a refusal there comes from the
 * reader itself. Payloads written out as bytes are little-endian, like those on the wire.
 */
#include "compare/remote_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace compare::remote {
namespace {

std::vector<unsigned char> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// No header is made and no bound is checked, so any type can be paired with any bytes, including
// pairs the decoder would stop.
Frame frame_of(FrameType type, std::vector<unsigned char> payload) {
  return {type, std::move(payload)};
}

// Every frame of a stream, fed in pieces of the given size.
std::vector<Frame> decode_all(Direction direction, const std::vector<unsigned char>& stream,
                              std::size_t piece) {
  FrameDecoder decoder(direction);
  std::vector<Frame> frames;
  Frame frame;
  // piece must be above zero, or at would never advance.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    decoder.feed(stream.data() + at, std::min(piece, stream.size() - at));
    // A piece may complete several frames or none, so the decoder is drained before it is fed
    // again.
    while (decoder.next(frame))
      frames.push_back(frame);
  }
  EXPECT_EQ(decoder.pending(), 0u);
  return frames;
}

TEST(FrameDecoderTest, GivesBackEveryFrameHoweverTheBytesArrive) {
  std::vector<unsigned char> stream;
  // The empty payload makes a frame that is only a header. 70000 is more than two length bytes can
  // hold (65535), so the third one matters, and the payload spans many pieces of 4096.
  std::vector<std::vector<unsigned char>> payloads = {greeting_payload(protocol_version),
                                                      opened_payload(123456789012),
                                                      {},
                                                      std::vector<unsigned char>(70000, 0xab)};
  std::vector<FrameType> types = {FrameType::greeting, FrameType::opened, FrameType::data,
                                  FrameType::data};
  for (std::size_t i = 0; i < types.size(); ++i) {
    std::vector<unsigned char> bytes = encode_frame(types[i], payloads[i]);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  // One byte at a time cuts at every possible place, 4 stops a byte short of the first header, 5
  // ends exactly after it, and the whole stream puts four frames into one feed.
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{4096}, stream.size()}) {
    SCOPED_TRACE(piece);
    std::vector<Frame> frames = decode_all(Direction::to_client, stream, piece);
    ASSERT_EQ(frames.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
      EXPECT_EQ(frames[i].type, types[i]);
      EXPECT_EQ(frames[i].payload, payloads[i]);
    }
  }
}

TEST(FrameDecoderTest, RefusesAWrongHeaderBeforeItsPayloadArrives) {
  struct Case {
    const char* name;
    Direction direction;
    std::vector<unsigned char> header;
  };
  // The data length is 0x100001, or 1048577, one more than max_read_size, and opened claims 9
  // bytes where 8 are allowed. The request sent to the client has the right length, 20, so its
  // direction alone is wrong.
  const Case cases[] = {
      {"unknown type", Direction::to_client, {0x63, 0, 0, 0, 0}},
      {"type zero", Direction::to_client, {0, 0, 0, 0, 0}},
      {"a request sent to the client", Direction::to_client, {7, 20, 0, 0, 0}},
      {"an answer sent to the server", Direction::to_server, {5, 1, 0, 0, 0}},
      {"data past its bound", Direction::to_client, {5, 1, 0, 0x10, 0}},
      {"length near 4 GiB", Direction::to_client, {4, 0xff, 0xff, 0xff, 0xff}},
      {"opened longer than a length", Direction::to_client, {2, 9, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDecoder decoder(c.direction);
    // Only the five header bytes are fed, so the refusal cannot depend on the payload.
    decoder.feed(c.header.data(), c.header.size());
    Frame frame;
    EXPECT_THROW(decoder.next(frame), ProtocolError);
  }
}

TEST(FrameDecoderTest, WaitsForTheRestOfAFrame) {
  std::vector<unsigned char> bytes = encode_frame(FrameType::data, bytes_of("abcdef"));
  FrameDecoder decoder(Direction::to_client);
  Frame frame;
  // One byte is held back. The call that returns false must leave what it has seen in the buffer,
  // since the last byte alone then completes the frame.
  decoder.feed(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(decoder.next(frame));
  decoder.feed(bytes.data() + bytes.size() - 1, 1);
  ASSERT_TRUE(decoder.next(frame));
  EXPECT_EQ(frame.payload, bytes_of("abcdef"));
}

TEST(GreetingTest, TellsItsVersionAndRefusesAnythingElse) {
  // 7 is not protocol_version: read_greeting reports the number and does not judge it.
  EXPECT_EQ(read_greeting(frame_of(FrameType::greeting, greeting_payload(7))), 7u);
  // This text has 21 bytes, more than the 18 of magic and version, so it passes the size test and
  // fails on the magic. The next one has the magic but no version and fails on size.
  EXPECT_THROW(read_greeting(frame_of(FrameType::greeting, bytes_of("SSH-2.0-OpenSSH\r\n1234"))),
               ProtocolError);
  EXPECT_THROW(read_greeting(frame_of(FrameType::greeting, bytes_of("duoscan-serve\n"))),
               ProtocolError);
  EXPECT_THROW(read_greeting(frame_of(FrameType::opened, opened_payload(1))), ProtocolError);
}

TEST(OpenedTest, RefusesANegativeLengthAndAShortPayload) {
  // Zero is a valid length, that of an empty file.
  EXPECT_EQ(read_opened(frame_of(FrameType::opened, opened_payload(0))), 0);
  EXPECT_THROW(read_opened(frame_of(FrameType::opened, opened_payload(-1))), ProtocolError);
  EXPECT_THROW(read_opened(frame_of(FrameType::opened, {1, 2, 3})), ProtocolError);
}

TEST(FailureTest, CarriesErrnoOffsetAndText) {
  Failure open = read_failure(frame_of(FrameType::open_failed, open_failed_payload(2, "gone")));
  EXPECT_EQ(open.error, 2);
  // An open_failed payload carries no offset, so the default of -1 remains.
  EXPECT_EQ(open.offset, -1);
  EXPECT_EQ(open.text, "gone");
  Failure read =
      read_failure(frame_of(FrameType::read_failed, read_failed_payload(5, 8192, "bad")));
  EXPECT_EQ(read.error, 5);
  EXPECT_EQ(read.offset, 8192);
  EXPECT_EQ(read.text, "bad");
  // An errno out of all range says only that the read failed.
  EXPECT_EQ(read_failure(frame_of(FrameType::open_failed, {0xff, 0xff, 0xff, 0x7f})).error, EIO);
  // The four bytes are a whole errno, but a failed read must also carry an offset, and none
  // follows.
  EXPECT_THROW(read_failure(frame_of(FrameType::read_failed, {5, 0, 0, 0})), ProtocolError);
}

TEST(DigestsTest, FoldRunsOfZeroBlocksAndComeBackWhole) {
  const Digest zero = zero_digest(1);
  const Digest some{1, 2};
  const Digest other{3, 4};
  // Zero runs stand at the start, in the middle and at the end, one of them a single block. The
  // two equal neighbours that are not zero must stay two entries, since only zero blocks are
  // folded.
  std::vector<Digest> digests = {zero, zero, zero, some, zero, other, other, zero, zero};
  std::vector<unsigned char> payload = digests_payload(digests, 1);
  // Three runs of zeros (5 bytes each) and three digests (17 bytes each).
  EXPECT_EQ(payload.size(), 3u * 5 + 3u * 17);
  EXPECT_EQ(read_digests(frame_of(FrameType::digests, payload), 1, 9), digests);
  // A thousand holes cost one tag and one count.
  std::vector<Digest> holes(1000, zero_digest(0));
  EXPECT_EQ(digests_payload(holes, 0).size(), 5u);
}

TEST(DigestsTest, RefusesMoreOrFewerThanAskedFor) {
  const Digest zero = zero_digest(2);
  // Holds a run of one, a digest and a run of two. Asked for 3, the last run exceeds the one place
  // left; asked for 5, the payload ends at 4.
  std::vector<unsigned char> four = digests_payload({zero, {1, 1}, zero, zero}, 2);
  EXPECT_THROW(read_digests(frame_of(FrameType::digests, four), 2, 3), ProtocolError);
  EXPECT_THROW(read_digests(frame_of(FrameType::digests, four), 2, 5), ProtocolError);
  // A run of no blocks, a run past the count, a tag of no kind, a digest cut short.
  EXPECT_THROW(read_digests(frame_of(FrameType::digests, {0, 0, 0, 0, 0}), 2, 1), ProtocolError);
  EXPECT_THROW(read_digests(frame_of(FrameType::digests, {0, 0xff, 0xff, 0xff, 0xff}), 2, 1024),
               ProtocolError);
  EXPECT_THROW(read_digests(frame_of(FrameType::digests, {2}), 2, 1), ProtocolError);
  // The tag promises 16 bytes of digest and only three follow.
  EXPECT_THROW(read_digests(frame_of(FrameType::digests, {1, 1, 2, 3}), 2, 1), ProtocolError);
  // The payload and count are right here, so only the frame's type can cause the refusal.
  EXPECT_THROW(read_digests(frame_of(FrameType::data, four), 2, 4), ProtocolError);
}

TEST(DigestOfTest, TellsBlocksApartByAnyByte) {
  std::vector<unsigned char> block(level_sizes[2], 0);
  // The zero digest, built through the streaming calls, must equal the one-shot digest of the same
  // bytes.
  EXPECT_EQ(digest_of(block.data(), block.size()), zero_digest(2));
  block[4095] = 1;
  EXPECT_NE(digest_of(block.data(), block.size()), zero_digest(2));
  // Zero blocks of different sizes have different digests, which is why the level must accompany a
  // digests payload.
  EXPECT_NE(zero_digest(0), zero_digest(1));
}

TEST(DigestRequestTest, ComesBackAsItWasSent) {
  DigestRequest sent{level_sizes[1] * 7, level_sizes[1], 32};
  DigestRequest got =
      read_digest_request(frame_of(FrameType::digest_request, digest_request_payload(sent)));
  EXPECT_EQ(got.offset, sent.offset);
  EXPECT_EQ(got.block_size, sent.block_size);
  EXPECT_EQ(got.count, sent.count);
}

TEST(DigestRequestTest, RefusesWhatNoClientAsks) {
  // Each entry breaks one rule. In the last, the offset is the largest multiple of 4 MiB that
  // fits, 2^63 - 2^22, while level and count are valid, so only the check on the end of the last
  // block can refuse it.
  const DigestRequest wrong[] = {
      {0, 1000, 1},                               // no level's size
      {-level_sizes[0], level_sizes[0], 1},       // before the file
      {0, level_sizes[2], 0},                     // no block
      {0, level_sizes[2], max_digest_count + 1},  // too many
      {std::numeric_limits<std::int64_t>::max() / level_sizes[0] * level_sizes[0], level_sizes[0],
       2},  // past the largest offset
  };
  for (const DigestRequest& request : wrong) {
    SCOPED_TRACE(request.offset);
    EXPECT_THROW(
        read_digest_request(frame_of(FrameType::digest_request, digest_request_payload(request))),
        ProtocolError);
  }
}

TEST(ReadRequestTest, KeepsWithinItsBounds) {
  ReadRequest got =
      read_read_request(frame_of(FrameType::read_request, read_request_payload({4096, 8192})));
  EXPECT_EQ(got.offset, 4096);
  EXPECT_EQ(got.size, 8192);
  // The last of these has a valid offset and a valid size; only their sum goes past the largest
  // offset.
  for (ReadRequest wrong :
       {ReadRequest{-1, 1}, ReadRequest{0, 0}, ReadRequest{0, max_read_size + 1},
        ReadRequest{std::numeric_limits<std::int64_t>::max(), 2}}) {
    EXPECT_THROW(read_read_request(frame_of(FrameType::read_request, read_request_payload(wrong))),
                 ProtocolError);
  }
}

TEST(ExtentTest, SaysHoleOrDataUpToAnOffsetPastTheOneAsked) {
  Stretch hole = read_extent(frame_of(FrameType::extent, extent_payload({true, 8192})), 4096);
  EXPECT_TRUE(hole.hole);
  EXPECT_EQ(hole.end, 8192);
  EXPECT_FALSE(read_extent(frame_of(FrameType::extent, extent_payload({false, 1})), 0).hole);
  // The end equals the offset asked about, the nearest value that must be refused.
  EXPECT_THROW(read_extent(frame_of(FrameType::extent, extent_payload({true, 4096})), 4096),
               ProtocolError);
  // The end reads as 65536, well past offset 0, so the tag 2 is the only thing wrong.
  EXPECT_THROW(read_extent(frame_of(FrameType::extent, {2, 0, 0, 1, 0, 0, 0, 0, 0}), 0),
               ProtocolError);
  EXPECT_EQ(read_extent_request(frame_of(FrameType::extent_request, extent_request_payload(77))),
            77);
  EXPECT_THROW(read_extent_request(frame_of(FrameType::extent_request, extent_request_payload(-1))),
               ProtocolError);
}

}  // namespace
}  // namespace compare::remote
