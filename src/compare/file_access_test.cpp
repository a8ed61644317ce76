#include "compare/file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "compare/memory_files_test_support.h"

namespace compare {
namespace {

TEST(OpenFilesTest, ChecksThenOpensFileOneBeforeFileTwo) {
  MemoryFileLayer layer;
  layer.files = {{"a", "x"}, {"b", "y"}};
  ComparedFiles files(layer);
  EXPECT_EQ(files.open_files("a", "b"), OpenFailure::none);
  EXPECT_EQ(layer.opened, (std::vector<std::string>{"a", "a", "b", "b"}));
  // The existence check's descriptors are closed at once; the others stay open.
  EXPECT_EQ(layer.closed, (std::vector<int>{100, 102}));
  files.close_all();
  files.close_all();
  EXPECT_EQ(layer.closed, (std::vector<int>{100, 102, 101, 103}));
}

TEST(OpenFilesTest, FileTwoIsNotTouchedWhenFileOneFails) {
  MemoryFileLayer layer;
  layer.files = {{"b", "y"}};
  ComparedFiles files(layer);
  EXPECT_EQ(files.open_files("missing", "b"), OpenFailure::file1);
  EXPECT_EQ(layer.opened, (std::vector<std::string>{"missing"}));
}

TEST(OpenFilesTest, FileTwoFailureLeavesFileOneOpenUntilClosed) {
  MemoryFileLayer layer;
  layer.files = {{"a", "x"}};
  {
    ComparedFiles files(layer);
    EXPECT_EQ(files.open_files("a", "missing"), OpenFailure::file2);
  }
  EXPECT_EQ(layer.closed, (std::vector<int>{100, 101}));
}

TEST(ReadWindowTest, FillsPastTheEndWithZeros) {
  MemoryFileLayer layer;
  layer.files = {{"a", "abc"}, {"b", std::string(15000, 'z')}};
  ComparedFiles files(layer);
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  // Made with blanks before any read; every read then sets all 10000 bytes.
  EXPECT_EQ(files.window(1)[0], ' ');
  EXPECT_EQ(files.window(1)[window_size - 1], ' ');
  files.read_window(1, 0);
  EXPECT_EQ(files.window(1)[0], 'a');
  EXPECT_EQ(files.window(1)[2], 'c');
  for (std::size_t i = 3; i < window_size; ++i)
    ASSERT_EQ(files.window(1)[i], 0) << i;
  files.read_window(1, 3);
  for (std::size_t i = 0; i < window_size; ++i)
    ASSERT_EQ(files.window(1)[i], 0) << i;
  files.read_window(2, 10000);
  EXPECT_EQ(files.window(2)[4999], 'z');
  EXPECT_EQ(files.window(2)[5000], 0);
  EXPECT_EQ(files.file_length(1), 3);
  EXPECT_EQ(files.file_length(2), 15000);
}

// The error a file operation throws, if any.
template <typename Operation>
std::optional<FileError> failure_of(Operation operation) {
  try {
    operation();
  } catch (const FileError& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(ReadFailureTest, ErrnoMapsToTheFatalReportMessage) {
  const std::pair<int, const char*> cases[] = {
      {EIO, "Device I/O error"},          {EBADMSG, "Device I/O error"},
      {ENODEV, "Device unavailable"},     {ENXIO, "Device unavailable"},
      {ENOMEDIUM, "Disk not ready"},      {EMEDIUMTYPE, "Disk-media error"},
      {EACCES, "Permission denied"},      {EPERM, "Permission denied"},
      {EAGAIN, "Permission denied"},      {EINVAL, "Bad record number"},
      {EOVERFLOW, "Bad record number"},   {EBADF, "Path/File access error"},
      {ENOMEM, "Path/File access error"},
  };
  for (const auto& [error, message] : cases) {
    MemoryFileLayer layer;
    layer.files = {{"a", "x"}, {"b", "y"}};
    layer.read_error = error;
    layer.failing_read = 2;
    ComparedFiles files(layer);
    ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
    EXPECT_FALSE(failure_of([&] { files.read_window(1, 0); }));
    std::optional<FileError> failure = failure_of([&] { files.read_window(2, 20000); });
    ASSERT_TRUE(failure) << "errno " << error;
    EXPECT_EQ(failure->message(), message) << "errno " << error;
    EXPECT_EQ(failure->place(), "read_window of FILE2 at offset 20000");
  }
}

TEST(ReadFailureTest, FailedLengthEndsTheRunWithItsMessage) {
  MemoryFileLayer layer;
  layer.files = {{"a", "x"}, {"b", "y"}};
  ComparedFiles files(layer);
  ASSERT_EQ(files.open_files("a", "b"), OpenFailure::none);
  layer.length_error = EIO;
  std::optional<FileError> failure = failure_of([&] { files.file_length(1); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Device I/O error");
  EXPECT_EQ(failure->place(), "file_length of FILE1");
  // A block device is measured by a seek to its end.
  layer.length_seek_failed = true;
  failure = failure_of([&] { files.file_length(2); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Bad record number");
}

}  // namespace
}  // namespace compare
