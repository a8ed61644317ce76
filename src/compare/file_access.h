// The two compared files: the open sequence, their lengths, windows of 10000 bytes read at
// any offset (through a read-ahead), where both read as zeros without being read, and where
// the layer knows them alike without reading them.
// Failures after the open sequence come back as FileError.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "compare/read_ahead.h"
#include "compare/reader_thread.h"
#include "compare/stream_window.h"
#include "compare/stretch_checks.h"
#include "platform/coordinates.h"
#include "platform/file.h"

namespace device {
class Console;
}

namespace compare {

constexpr std::size_t window_size = 10000;
using WindowBuffer = std::array<unsigned char, window_size>;

// A byte's place in a window, from 0: the window read at offset w holds the byte at offset
// w + i at index i.
using WindowIndex = platform::Coordinate<struct WindowIndexTag, 0>;

// The file operations, replaceable so that tests can make them fail.
class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual platform::OpenResult open(const std::string& name, platform::OpenAs as) = 0;
  virtual platform::LengthResult length(int fd) = 0;
  virtual platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                                       std::size_t size) = 0;
  // The next bytes of a stream, as many as have arrived; count 0 at its end.
  virtual platform::ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) = 0;
  virtual void close(int fd) = 0;
  // A layer that cannot tell holes reports all as data.
  virtual platform::Extent extent_at(int fd, std::int64_t offset);
  // Whether two descriptors read one file; a layer that cannot tell says no.
  virtual bool same_file(int /*fd1*/, int /*fd2*/) { return false; }
  // Why the operation that failed last did, where the layer knows more than its errno (a
  // file on another host): the host and the cause. Empty where it does not.
  virtual std::string failure_cause() const { return {}; }
  // The reads of fd that follow lie between from and to: a layer that prepares what it
  // reads keeps to that.
  virtual void will_read(int /*fd*/, std::int64_t /*from*/, std::int64_t /*to*/) {}
  // The bytes read to digest the files at both ends (a file on another host); -1 for a
  // layer that reads only what the scan compares.
  virtual std::int64_t bytes_digested() const { return -1; }
  // Where the stretch from offset on in fd ends that the layer knows reads alike in both
  // files, at the offsets the scan pairs with it (digests that agree): offset when it knows
  // of none, as a layer that reads every byte always does.
  virtual std::int64_t agreed_end(int /*fd*/, std::int64_t offset) { return offset; }
  // A view shows the bytes of the rows within rows rows of a row with a differing byte
  // (rows of row_bytes at multiples of row_bytes of the scan's offsets, whose range begins
  // at range_start, the from of will_read less the skip): a layer that knows stretches
  // alike without their bytes gets those rows' bytes. Told before the first read.
  virtual void show_rows_near_differences(std::int64_t /*rows*/, std::int64_t /*row_bytes*/,
                                          std::int64_t /*range_start*/) {}
};

FileLayer& posix_file_layer();

// One of the two compared files.
enum class Side { file1, file2 };

// 1 or 2, as the report names the file.
constexpr int file_number(Side side) {
  return side == Side::file1 ? 1 : 2;
}

// A file operation that failed after both files were opened: the run ends with the
// fatal report, showing message and place (a run for scripts with an error line that
// names the file and, for a read, the offset).
class FileError : public std::runtime_error {
 public:
  // side: the failing file; offset: that of a failed read, -1 for a length.
  FileError(std::string message, std::string place, Side side, std::int64_t offset = -1)
      : std::runtime_error(message),
        message_(std::move(message)),
        place_(std::move(place)),
        side_(side),
        offset_(offset) {}
  const std::string& message() const { return message_; }
  const std::string& place() const { return place_; }
  Side side() const { return side_; }
  std::int64_t offset() const { return offset_; }

 private:
  std::string message_;
  std::string place_;
  Side side_;
  std::int64_t offset_;
};

// A file that ends before the length it had when it was measured: it was cut during the
// run. Its bytes from ended_at on are not there, and are not compared as zeros; every
// offset below window_offset has been compared.
class FileEnded : public std::runtime_error {
 public:
  FileEnded(Side side, std::int64_t window_offset, std::int64_t ended_at, std::int64_t length)
      : std::runtime_error("file ended during the run"),
        side_(side),
        window_offset_(window_offset),
        ended_at_(ended_at),
        length_(length) {}
  Side side() const { return side_; }
  std::int64_t window_offset() const { return window_offset_; }
  std::int64_t ended_at() const { return ended_at_; }
  // Its length when it was measured.
  std::int64_t length() const { return length_; }

 private:
  Side side_;
  std::int64_t window_offset_;
  std::int64_t ended_at_;
  std::int64_t length_;
};

// The fatal report's message for an errno of a read or a length.
std::string read_failure_message(int error);

enum class OpenFailure { none, file1, file2 };

// A length not known yet: that of a stream that has not ended.
constexpr std::int64_t unknown_length = -1;

// One file to compare, and how it is read.
struct FileToOpen {
  std::string name;
  platform::OpenAs as = platform::OpenAs::file;
  // Bytes at its front left out: offset 0 is the byte after them, and the length is what
  // follows them (0 when the skip reaches past the end).
  std::int64_t skip = 0;
};

class ComparedFiles {
 public:
  // read_ahead_size 0 makes every window an exact read.
  explicit ComparedFiles(FileLayer& layer, std::size_t read_ahead_size = ReadAhead::default_size);
  ~ComparedFiles();
  ComparedFiles(const ComparedFiles&) = delete;
  ComparedFiles& operator=(const ComparedFiles&) = delete;

  // Opens file 1, then file 2; file 2 is not touched when file 1 fails. A file is checked
  // by an open closed at once, then opened for good; a stream is opened once.
  OpenFailure open_files(const FileToOpen& file1, const FileToOpen& file2);
  // Two files read as files, from their first byte.
  OpenFailure open_files(const std::string& file1_name, const std::string& file2_name);
  // The errno of the open that failed last, and what that name turned out to be.
  int open_error() const { return open_error_; }
  platform::FileKind open_kind() const { return open_kind_; }

  bool is_stream(Side side) const {
    return file(side).stream != nullptr || file(side).mirrors_file1;
  }
  // The length from the skip on, taken now for a file and kept: a file that later reads
  // shorter has been cut (FileEnded). For a stream unknown_length until it has ended.
  std::int64_t file_length(Side side);
  // The length file_length took, or a stream's once it has ended; else unknown_length.
  std::int64_t known_length(Side side) const;
  // The shorter of the known lengths; the largest offset when neither is known.
  std::int64_t shorter_known_length() const;
  // Afterwards window(side) holds the file's window_size bytes from offset on, 0 at and
  // past its end. A window inside what the read-ahead read is not read again. A window
  // that ends short of the length file_length told throws FileEnded.
  void read_window(Side side, std::int64_t offset);
  const unsigned char* window(Side side) const { return file(side).window; }
  // The offset of the window read last.
  std::int64_t window_offset(Side side) const { return file(side).window_offset; }

  // From here on each file's next stretch is read on a thread of its own while the scan
  // compares the one before (the layer must take reads from another thread). Where no
  // thread or buffer can be had, the reads are made as before.
  // The read-ahead is then made of two buffers of half the size, which hold what one did.
  // Threads beside also check stretches of both files ahead of the scan, which passes over
  // those found equal without reading them (equal_windows).
  void read_beside();
  // A view shows the bytes of the rows near each difference (as the layer's call of this
  // name tells them). Windows passed over as equal have no bytes to show, so every window
  // is read, and the layer is told. Told before the first read.
  void show_rows_near_differences(std::int64_t rows, std::int64_t row_bytes,
                                  std::int64_t range_start);
  // A read of the scan's own that takes this long stops the reads beside until one is fast.
  static constexpr std::int64_t slow_read_ms = 3;
  // This many reads beside found unfinished in a row make the next fills_of_rest fills the
  // scan's own alone.
  static constexpr int late_reads_before_rest = 4;
  static constexpr int fills_of_rest = 64;

  // Tells the layer that the scan reads from start on and compares up to end: its
  // windows and read-ahead read a little past that.
  void expect_range(std::int64_t start, std::int64_t end);

  // What the read-ahead and the answers about holes hold is dropped: the next windows
  // are read from the files as they are now.
  void read_afresh();

  // How many whole windows from offset on, one after the other, read as zeros in both
  // files because both lie in a hole or past their end there; 0 when either holds data.
  std::int64_t zero_windows(std::int64_t offset);
  // How many whole windows from offset on, one after the other, the layer knows read alike
  // in both files without reading them, none of them where zero_windows would pass over
  // holes; 0 when it knows of none. Asked after zero_windows(offset) found none.
  std::int64_t equal_windows(std::int64_t offset);

  // Closing a file that is not open does nothing.
  void close_all();

 private:
  bool open_one(Side side, const FileToOpen& request);
  [[noreturn]] void read_failed(Side side, int error, std::int64_t offset) const;

  struct File {
    explicit File(std::size_t read_ahead_size);
    // Whether the last answer about holes covers offset.
    bool knows(std::int64_t offset) const { return offset >= extent_from && offset < extent.end; }

    int fd = -1;
    std::int64_t skip = 0;
    std::int64_t length = unknown_length;  // from the skip on, once known
    std::unique_ptr<StreamWindow> stream;  // null: read as a file
    // File 2 is file 1's stream, named twice: it has the windows file 1 read.
    bool mirrors_file1 = false;
    WindowBuffer exact;  // the window of an exact read
    const unsigned char* window = nullptr;
    std::int64_t window_offset = 0;
    ReadAhead ahead;
    std::unique_ptr<ReaderThread> reader;  // null: the reads are the scan's own
    std::int64_t beside_start = -1;        // where the read under way beside started
    bool beside_stale = false;             // it began before the files were to be read afresh
    bool beside_slow = false;              // the scan's last read took long: none beside
    int beside_late = 0;                   // reads beside found unfinished one after another
    int beside_rest = 0;                   // fills to make before the next read beside
    std::int64_t extent_from = 0;
    platform::Extent extent;
  };

  // The window at offset from the stretch read beside, or null when there is none to take.
  const unsigned char* take_read_beside(File& file, std::int64_t offset);
  // Starts reading the stretch after the last fill, when the file goes on past it.
  void read_next_beside(File& file);
  // Waits for a read under way beside and drops it.
  void drop_read_beside(File& file);

  // Where the stretches checked beside and found equal from offset on end (offset when
  // none is known), up to data_end at most.
  std::int64_t checked_end(std::int64_t offset, std::int64_t data_end);

  File& file(Side side) { return files_[static_cast<std::size_t>(side)]; }
  const File& file(Side side) const { return files_[static_cast<std::size_t>(side)]; }
  // Throws FileEnded when count bytes read at offset fall short of the window there.
  void check_not_cut(Side side, std::int64_t offset, std::size_t count) const;
  // Where the zeros of the hole told last end: a hole that goes on past the length at the
  // start, from an offset before it, ends where the file ends now, so that the read there
  // finds a cut.
  std::int64_t hole_end(File& file, std::int64_t offset);

  FileLayer& layer_;
  File files_[2];  // file 1, then file 2
  bool checks_wanted_ = false;
  std::unique_ptr<StretchChecks> checks_;  // made at the first window asked about
  std::int64_t range_end_ =
      std::numeric_limits<std::int64_t>::max();  // past it nothing is compared
  int open_error_ = 0;
  platform::FileKind open_kind_ = platform::FileKind::other;
};

// The open-error report of file 1 (with its bell) or file 2.
void put_open_error(device::Console& console, OpenFailure failure, const std::string& name);

}  // namespace compare
