/*
 * Runs serve_file in-process, with scratch files in place of the link. The requests are written to
 * one file beforehand, the replies collect in another, and serve decodes them into frames for the
 * tests to check. As the input is complete from the start, the server meets its end after the last
 * request and returns, so no second thread or process is needed.
 */
#include "compare/remote_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "compare/remote_protocol.h"

namespace compare {
namespace {

using remote::Frame;
using remote::FrameType;

// A file of its own, removed with the object.
class ScratchFile {
 public:
  ScratchFile() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/serve-XXXXXX";
    // mkstemp writes the chosen name over the X's in path_ itself, so path() gives the real file
    // afterwards.
    fd_ = ::mkstemp(path_.data());
  }
  ~ScratchFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Writing past the end leaves a gap that reads as zeros, which the first test uses for its hole.
  // The descriptor's own position does not move.
  void write_at(std::int64_t offset, const std::string& bytes) const {
    ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), offset),
              static_cast<ssize_t>(bytes.size()));
  }
  // Writes at the descriptor's position and moves it, so successive calls put their bytes one
  // after another.
  void append(const std::vector<unsigned char>& bytes) const {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::vector<unsigned char> all() const {
    // The length comes from seeking to the end; pread then reads from offset 0 whatever the
    // position is.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)));
    EXPECT_EQ(::pread(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return bytes;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

struct Served {
  int status = -1;
  std::vector<Frame> frames;
};

// Serves path with these requests on its input; the frames it wrote, in order.
Served serve(const std::string& path, const std::vector<std::vector<unsigned char>>& requests) {
  ScratchFile in;
  ScratchFile out;
  for (const auto& request : requests)
    in.append(request);
  // Opened a second time because in.fd() stands at the end after the appends; a new descriptor
  // starts at offset 0.
  int input = ::open(in.path().c_str(), O_RDONLY);
  Served served;
  served.status = serve_file(path, input, out.fd());
  ::close(input);
  remote::FrameDecoder decoder(remote::Direction::to_client);
  std::vector<unsigned char> bytes = out.all();
  decoder.feed(bytes.data(), bytes.size());
  Frame frame;
  while (decoder.next(frame))
    served.frames.push_back(frame);
  // Bytes left over would mean that the server's last frame was cut short.
  EXPECT_EQ(decoder.pending(), 0u);
  return served;
}

std::vector<unsigned char> digest_request(std::int64_t offset, std::int64_t size,
                                          std::int64_t count) {
  return remote::encode_frame(FrameType::digest_request,
                              remote::digest_request_payload({offset, size, count}));
}

std::vector<unsigned char> read_request(std::int64_t offset, std::int64_t size) {
  return remote::encode_frame(FrameType::read_request,
                              remote::read_request_payload({offset, size}));
}

TEST(ServeFileTest, GreetsOpensAndAnswersInOrderUntilItsInputEnds) {
  ScratchFile file;
  const std::int64_t small = remote::level_sizes[2];
  // A hole of two small blocks, then one of data, and 100 bytes more.
  file.write_at(2 * small, std::string(static_cast<std::size_t>(small), 'd'));
  file.write_at(3 * small, std::string(100, 'e'));
  // The file is 3 * small + 100 bytes long. The first read starts two bytes before the last full
  // block ends, so it takes two 'd' and eight 'e'; the second starts exactly at the file's length,
  // where nothing is left to read.
  Served served = serve(file.path(), {digest_request(0, small, 5), read_request(3 * small - 2, 10),
                                      read_request(3 * small + 100, 10)});
  EXPECT_EQ(served.status, 0);
  ASSERT_EQ(served.frames.size(), 5u);
  EXPECT_EQ(remote::read_greeting(served.frames[0]), remote::protocol_version);
  EXPECT_EQ(remote::read_opened(served.frames[1]), 3 * small + 100);
  std::vector<remote::Digest> digests = remote::read_digests(served.frames[2], 2, 5);
  // The hole, and the block past the end, are the zero block; the others are not.
  EXPECT_EQ(digests[0], remote::zero_digest(2));
  EXPECT_EQ(digests[1], remote::zero_digest(2));
  EXPECT_NE(digests[2], remote::zero_digest(2));
  // This block holds just the 100 'e' bytes, and they are enough to set it apart from a zero
  // block.
  EXPECT_NE(digests[3], remote::zero_digest(2));
  EXPECT_EQ(digests[4], remote::zero_digest(2));
  EXPECT_EQ(served.frames[3].type, FrameType::data);
  EXPECT_EQ(std::string(served.frames[3].payload.begin(), served.frames[3].payload.end()),
            "ddeeeeeeee");
  // Nothing past the end.
  EXPECT_EQ(served.frames[4].type, FrameType::data);
  EXPECT_TRUE(served.frames[4].payload.empty());
}

TEST(ServeFileTest, AFileThatCannotBeOpenedIsToldAfterTheGreeting) {
  // The request stays unanswered: serve_file returns once it has told the failure, before it reads
  // any input. The status is still 0, since the client learns of the error from the frame.
  Served served = serve("/no/such/file", {read_request(0, 10)});
  EXPECT_EQ(served.status, 0);
  ASSERT_EQ(served.frames.size(), 2u);
  EXPECT_EQ(served.frames[0].type, FrameType::greeting);
  EXPECT_EQ(remote::read_failure(served.frames[1]).error, ENOENT);
}

TEST(ServeFileTest, AMalformedRequestEndsTheServer) {
  ScratchFile file;
  file.write_at(0, "abc");
  std::vector<unsigned char> garbage = {0x63, 0, 0, 0, 0};
  // The block size of 1000 is what makes the second request malformed. The read before it is
  // answered although both arrive in the same chunk, and the read after it is not, which leaves
  // the greeting, the opened frame and one data frame.
  Served served =
      serve(file.path(), {read_request(0, 3), digest_request(0, 1000, 1), read_request(0, 3)});
  EXPECT_EQ(served.status, 2);
  ASSERT_EQ(served.frames.size(), 3u);
  EXPECT_EQ(served.frames[2].type, FrameType::data);
  Served refused = serve(file.path(), {garbage, read_request(0, 3)});
  EXPECT_EQ(refused.status, 2);
  // Just the greeting and the opened frame: the bad bytes come first, so the valid read behind
  // them is never reached.
  EXPECT_EQ(refused.frames.size(), 2u);
}

}  // namespace
}  // namespace compare
