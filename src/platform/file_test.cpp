/*
 * Runs the file functions against real files: a six-byte temporary file that the fixture makes
 * anew for each of its tests, /proc/self/status, and an empty temporary file. The fixture keeps
 * only the path, so its tests reach the bytes through open_for_reading and must close the
 * descriptor they get.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace platform {
namespace {

// A small regular file in the temporary directory, removed afterwards.
class SmallFile : public testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TMPDIR");
    // mkstemp writes the unique name over the six X's, so path_ must be a writable string that
    // ends in them; TearDown then unlinks the name it really got.
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/duoscan-file-test-XXXXXX";
    int fd = ::mkstemp(path_.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abcdef", 6), 6);
    ::close(fd);
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  std::string path_;
};

TEST_F(SmallFile, ReadsStateTheirOffsetAndStopAtTheEnd) {
  OpenResult opened = open_for_reading(path_);
  ASSERT_EQ(opened.error, 0);
  unsigned char buffer[16] = {};
  // Asks for 16 bytes at offset 2 of a 6-byte file: the 4 that are left arrive as a short count,
  // without an error.
  ReadResult read = read_at(opened.fd, 2, buffer, sizeof buffer);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(read.count, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "cdef");
  EXPECT_EQ(length_of(opened.fd).length, 6);
  close_file(opened.fd);
}

TEST_F(SmallFile, ReadNearTheLargestOffsetFindsTheEndRatherThanFailing) {
  OpenResult opened = open_for_reading(path_);
  ASSERT_EQ(opened.error, 0);
  unsigned char buffer[10000];
  // With 0, 1 and 9999 the offset plus the 10000 bytes asked for passes the largest 64-bit value;
  // with 10000 it lands exactly on it.
  for (std::int64_t back : {0, 1, 9999, 10000}) {
    ReadResult read =
        read_at(opened.fd, std::numeric_limits<std::int64_t>::max() - back, buffer, sizeof buffer);
    EXPECT_EQ(read.error, 0) << back;
    EXPECT_EQ(read.count, 0u) << back;
  }
  close_file(opened.fd);
}

// A file whose size says 0 but that has bytes is a stream where streams are read, refused
// where only files are; its first read starts at its first byte. An empty file is a file.
TEST(UnsizedFileTest, IsAStreamOrRefusedAndAnEmptyFileIsAFile) {
  OpenResult refused = open_for_reading("/proc/self/status", OpenAs::file);
  EXPECT_EQ(refused.error, EINVAL);
  EXPECT_EQ(refused.kind, FileKind::unsized);
  OpenResult stream = open_for_reading("/proc/self/status", OpenAs::file_or_stream);
  ASSERT_EQ(stream.error, 0);
  EXPECT_TRUE(stream.stream);
  EXPECT_EQ(stream.kind, FileKind::unsized);
  unsigned char buffer[5] = {};
  // If opening had used up the byte it tried for, these five bytes would start at "ame:".
  ReadResult read = read_next(stream.fd, buffer, sizeof buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read.count), "Name:");
  close_file(stream.fd);

  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/duoscan-empty-test-XXXXXX";
  int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  OpenResult empty = open_for_reading(path, OpenAs::file_or_stream);
  EXPECT_EQ(empty.error, 0);
  EXPECT_FALSE(empty.stream);
  EXPECT_EQ(empty.kind, FileKind::regular);
  close_file(empty.fd);
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace platform
