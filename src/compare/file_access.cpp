#include "compare/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "device/console.h"
#include "platform/clock.h"
#include "platform/verify.h"
#include "report/fatal_places.h"

namespace compare {

namespace {

class PosixFileLayer final : public FileLayer {
 public:
  platform::OpenResult open(const std::string& name, platform::OpenAs as) override {
    return platform::open_for_reading(name, as);
  }
  platform::LengthResult length(int fd) override { return platform::length_of(fd); }
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override {
    return platform::read_at(fd, offset, buffer, size);
  }
  platform::ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) override {
    return platform::read_next(fd, buffer, size);
  }
  void close(int fd) override { platform::close_file(fd); }
  platform::Extent extent_at(int fd, std::int64_t offset) override {
    return platform::extent_at(fd, offset);
  }
  bool same_file(int fd1, int fd2) override { return platform::same_file(fd1, fd2); }
};

std::string file_place(std::string_view operation, Side side) {
  return std::string(operation) + " of FILE" + std::to_string(file_number(side));
}

// offset + skip, held at the largest offset.
std::int64_t in_file(std::int64_t offset, std::int64_t skip) {
  return offset > std::numeric_limits<std::int64_t>::max() - skip
             ? std::numeric_limits<std::int64_t>::max()
             : offset + skip;
}

// What follows the skip of a file of this length.
std::int64_t after_skip(std::int64_t length, std::int64_t skip) {
  return length > skip ? length - skip : 0;
}

}  // namespace

platform::Extent FileLayer::extent_at(int, std::int64_t) {
  return {false, std::numeric_limits<std::int64_t>::max()};
}

FileLayer& posix_file_layer() {
  static PosixFileLayer layer;
  return layer;
}

std::string read_failure_message(int error) {
  switch (error) {
    case EIO:
    case EBADMSG:
    case EUCLEAN:
    case EREMOTEIO:
      return "Device I/O error";
    case ENODEV:
    case ENXIO:
      return "Device unavailable";
    case ENOMEDIUM:
      return "Disk not ready";
    case EMEDIUMTYPE:
      return "Disk-media error";
    case EACCES:
    case EPERM:
    case EAGAIN:
      return "Permission denied";
    case EINVAL:
    case EOVERFLOW:
    case ESPIPE:
      // pread positions as it reads: these say that the offset could not be reached.
      return "Bad record number";
    default:
      return "Path/File access error";
  }
}

ComparedFiles::File::File(std::size_t read_ahead_size) : ahead(read_ahead_size, window_size) {
  exact.fill(' ');
  window = exact.data();
}

ComparedFiles::ComparedFiles(FileLayer& layer, std::size_t read_ahead_size)
    : layer_(layer), files_{File(read_ahead_size), File(read_ahead_size)} {}

ComparedFiles::~ComparedFiles() {
  close_all();
}

bool ComparedFiles::open_one(Side side, const FileToOpen& request) {
  File& file = this->file(side);
  file.skip = request.skip > 0 ? request.skip : 0;
  platform::OpenResult opened = layer_.open(request.name, request.as);
  open_error_ = opened.error;
  open_kind_ = opened.kind;
  if (opened.error != 0) return false;
  if (!opened.stream) {
    // The existence check opens and closes at once; only then is the file opened for good.
    layer_.close(opened.fd);
    opened = layer_.open(request.name, request.as);
    open_error_ = opened.error;
    open_kind_ = opened.kind;
    if (opened.error != 0) return false;
  }
  file.fd = opened.fd;
  if (opened.stream) file.stream = std::make_unique<StreamWindow>(window_size);
  return true;
}

OpenFailure ComparedFiles::open_files(const FileToOpen& file1, const FileToOpen& file2) {
  if (!open_one(Side::file1, file1)) return OpenFailure::file1;
  // A stream named twice cannot be read twice: its one reading serves both sides.
  if (file2.name == file1.name && file2.skip == file1.skip && is_stream(Side::file1)) {
    file(Side::file2).mirrors_file1 = true;
    return OpenFailure::none;
  }
  if (!open_one(Side::file2, file2)) return OpenFailure::file2;
  // Two names of one stream (- and /dev/stdin, say): the same, read once.
  File& second = file(Side::file2);
  if (second.stream && is_stream(Side::file1) && file2.skip == file1.skip &&
      layer_.same_file(file(Side::file1).fd, second.fd)) {
    layer_.close(second.fd);
    second.fd = -1;
    second.stream.reset();
    second.mirrors_file1 = true;
  }
  return OpenFailure::none;
}

OpenFailure ComparedFiles::open_files(const std::string& file1_name,
                                      const std::string& file2_name) {
  return open_files(FileToOpen{file1_name}, FileToOpen{file2_name});
}

std::int64_t ComparedFiles::file_length(Side side) {
  File& file = this->file(side);
  if (file.stream || file.mirrors_file1) return known_length(side);
  platform::LengthResult result = layer_.length(file.fd);
  if (result.error != 0) {
    throw FileError(result.seek_failed ? "Bad record number" : read_failure_message(result.error),
                    file_place(report::fatal_place::file_length, side), side);
  }
  file.length = after_skip(result.length, file.skip);
  return file.length;
}

std::int64_t ComparedFiles::known_length(Side side) const {
  const File& file = this->file(side);
  if (file.mirrors_file1) return known_length(Side::file1);
  if (!file.stream) return file.length;
  return file.stream->ended() ? after_skip(file.stream->length(), file.skip) : unknown_length;
}

std::int64_t ComparedFiles::shorter_known_length() const {
  std::int64_t shorter = std::numeric_limits<std::int64_t>::max();
  for (Side side : {Side::file1, Side::file2}) {
    std::int64_t length = known_length(side);
    if (length >= 0 && length < shorter) shorter = length;
  }
  return shorter;
}

void ComparedFiles::read_failed(Side side, int error, std::int64_t offset) const {
  throw FileError(
      read_failure_message(error),
      file_place(report::fatal_place::read_window, side) + " at offset " + std::to_string(offset),
      side, offset);
}

void ComparedFiles::check_not_cut(Side side, std::int64_t offset, std::size_t count) const {
  std::int64_t length = file(side).length;
  if (length < 0 || offset >= length) return;
  std::int64_t wanted = std::min(length - offset, static_cast<std::int64_t>(window_size));
  auto arrived = static_cast<std::int64_t>(count);
  if (arrived >= wanted) return;
  std::int64_t ended_at = offset + arrived;
  // A read that found no byte at all was made past the cut: the length now says where it is.
  if (arrived == 0) {
    platform::LengthResult now = layer_.length(file(side).fd);
    if (now.error == 0) ended_at = std::min(ended_at, after_skip(now.length, file(side).skip));
  }
  throw FileEnded(side, offset, ended_at, length);
}

void ComparedFiles::read_window(Side side, std::int64_t offset) {
  File& file = this->file(side);
  file.window_offset = offset;
  if (file.mirrors_file1) {
    const File& first = this->file(Side::file1);
    platform::verify(first.window_offset == offset);
    file.window = first.window;
    return;
  }
  std::int64_t at = in_file(offset, file.skip);
  if (file.stream) {
    StreamWindow::Window window = file.stream->window_at(layer_, file.fd, at);
    if (window.bytes == nullptr) read_failed(side, window.error, window.error_offset);
    file.window = window.bytes;
    return;
  }
  if (const unsigned char* held = file.ahead.window_at(at)) {
    file.window = held;
    return;
  }
  if (const unsigned char* beside = take_read_beside(file, at)) {
    file.window = beside;
    read_next_beside(file);
    return;
  }
  if (file.ahead.usable()) {
    const bool timed = file.reader || checks_;
    std::int64_t asked_ms = timed ? platform::steady_milliseconds() : 0;
    platform::ReadResult ahead =
        layer_.read_at(file.fd, at, file.ahead.buffer(), file.ahead.fill_size());
    // Reads that come from memory are worth making beside the scan, as copying is what
    // they cost; a slow device's are left to the scan, whose read the kernel's own read
    // ahead already serves, so that a slow run keeps its pace.
    if (timed) {
      bool slow = platform::steady_milliseconds() - asked_ms >= slow_read_ms;
      if (file.reader) file.beside_slow = slow;
      if (checks_ && !slow && checks_->slow()) checks_->resume();
    }
    if (ahead.error == 0) {
      check_not_cut(side, offset, ahead.count);
      file.window = file.ahead.filled(at, ahead.count);
      read_next_beside(file);
      return;
    }
    // The failure may lie past this window: the exact read tells whether this one fails.
    file.ahead.forget();
  }
  file.window = file.exact.data();
  platform::ReadResult result = layer_.read_at(file.fd, at, file.exact.data(), window_size);
  if (result.error != 0) read_failed(side, result.error, at);
  check_not_cut(side, offset, result.count);
  if (result.count < window_size)
    std::memset(file.exact.data() + result.count, 0, window_size - result.count);
}

void ComparedFiles::read_beside() {
  for (File& file : files_) {
    if (file.reader || !file.ahead.usable()) continue;
    file.reader = std::make_unique<ReaderThread>(layer_);
    file.ahead = ReadAhead(file.ahead.size() / 2, window_size);
  }
  checks_wanted_ = true;
}

void ComparedFiles::show_rows_near_differences(std::int64_t rows, std::int64_t row_bytes,
                                               std::int64_t range_start) {
  checks_wanted_ = false;
  checks_.reset();
  layer_.show_rows_near_differences(rows, row_bytes, range_start);
}

std::int64_t ComparedFiles::checked_end(std::int64_t offset, std::int64_t data_end) {
  if (!checks_wanted_) return offset;
  const File& one = file(Side::file1);
  const File& two = file(Side::file2);
  if (!checks_) {
    // Files of known lengths only: a check reads nothing past them.
    if (one.fd < 0 || two.fd < 0 || one.length < 0 || two.length < 0) return offset;
    checks_ = std::make_unique<StretchChecks>(layer_, StretchChecks::File{one.fd, one.skip},
                                              StretchChecks::File{two.fd, two.skip}, offset);
    if (!checks_->running()) {
      // No thread to be had: the scan reads every window, as before.
      checks_.reset();
      checks_wanted_ = false;
      return offset;
    }
    // What the checks leave to the scan it reads on its own: a stretch read on another
    // thread would have to travel to the scan's cache, which costs more than reading it
    // where it is compared, and the memory of the second buffers is the checks'.
    for (File& each : files_) {
      drop_read_beside(each);
      each.reader.reset();
    }
  }
  std::int64_t limit = std::min({data_end, one.length, two.length, range_end_});
  return checks_->equal_end(offset, limit, static_cast<std::int64_t>(window_size));
}

const unsigned char* ComparedFiles::take_read_beside(File& file, std::int64_t offset) {
  // The scan never waits for the thread: a read not yet made (the thread got no processor
  // in time) leaves this window to the scan's own read, as without the thread.
  if (!file.reader || !file.reader->started()) return nullptr;
  if (!file.reader->ready()) {
    // A thread that keeps coming late (it gets no processor of its own: a busy machine)
    // only adds work: the reads beside rest for a while.
    if (++file.beside_late >= late_reads_before_rest) {
      file.beside_late = 0;
      file.beside_rest = fills_of_rest;
    }
    return nullptr;
  }
  file.beside_late = 0;
  platform::ReadResult result = file.reader->wait();
  // Only a whole stretch read since the last wait is taken. One that failed or came
  // short (an error, the end of the file, a file cut meanwhile) is read again the scan's
  // own way, which tells what it means at the offset where it matters.
  if (file.beside_stale || result.error != 0 || result.count != file.ahead.size()) return nullptr;
  return file.ahead.take_spare(file.beside_start, offset);
}

void ComparedFiles::read_next_beside(File& file) {
  if (!file.reader || file.reader->started() || file.beside_slow || !file.ahead.filled_whole())
    return;
  if (file.beside_rest > 0) {
    --file.beside_rest;
    return;
  }
  unsigned char* spare = file.ahead.spare();
  if (spare == nullptr) return;
  file.beside_start = file.ahead.next_start();
  file.beside_stale = false;
  if (!file.reader->start(file.fd, file.beside_start, spare, file.ahead.size()))
    file.reader.reset();
}

void ComparedFiles::drop_read_beside(File& file) {
  if (file.reader && file.reader->started()) file.reader->wait();
}

void ComparedFiles::expect_range(std::int64_t start, std::int64_t end) {
  // The last window starts at end at most, and a read-ahead fill begins at a window.
  auto past = static_cast<std::int64_t>(window_size + ReadAhead::default_size);
  // The last byte compared is end's.
  range_end_ = end < std::numeric_limits<std::int64_t>::max() ? end + 1 : end;
  for (File& file : files_) {
    if (file.fd < 0 || file.stream) continue;
    layer_.will_read(file.fd, in_file(start, file.skip), in_file(in_file(end, past), file.skip));
  }
}

void ComparedFiles::read_afresh() {
  if (checks_) checks_->forget();
  for (File& file : files_) {
    // A read under way beside may have read the file as it was: it is not taken. It is
    // not waited for here, so that the scan goes on at once.
    file.beside_stale = true;
    file.ahead.forget();
    file.extent = {};
  }
}

std::int64_t ComparedFiles::zero_windows(std::int64_t offset) {
  // A stream has no holes. Data that the last answer showed: nothing to skip, nothing to ask.
  for (const File& file : files_) {
    if (file.stream || file.mirrors_file1 || (file.knows(offset) && !file.extent.hole)) return 0;
  }
  // Holes are asked about afresh before each skip, so that data written into one since
  // the last answer is read.
  std::int64_t zeros_end = std::numeric_limits<std::int64_t>::max();
  for (File& file : files_) {
    file.extent_from = offset;
    file.extent = layer_.extent_at(file.fd, in_file(offset, file.skip));
    // Counted from the skip, as the offsets asked about.
    if (file.extent.end != std::numeric_limits<std::int64_t>::max())
      file.extent.end = file.extent.end > file.skip ? file.extent.end - file.skip : 0;
    if (!file.extent.hole) return 0;
    zeros_end = std::min(zeros_end, hole_end(file, offset));
  }
  return (zeros_end - offset) / static_cast<std::int64_t>(window_size);
}

std::int64_t ComparedFiles::equal_windows(std::int64_t offset) {
  // A window could be passed over as holes wherever both files may lie in a hole: the
  // stretch ends where the last file known to hold data at offset stops holding it.
  std::int64_t data_end = offset;
  for (const File& file : files_) {
    if (file.stream || file.mirrors_file1) return 0;
    if (file.knows(offset) && !file.extent.hole) data_end = std::max(data_end, file.extent.end);
  }
  if (data_end == offset) return 0;
  const File& first = file(Side::file1);
  std::int64_t agreed = layer_.agreed_end(first.fd, in_file(offset, first.skip));
  // Back in the offsets of the scan.
  agreed = agreed > first.skip ? agreed - first.skip : 0;
  std::int64_t end = std::min(agreed, data_end);
  if (end <= offset) end = std::min(checked_end(offset, data_end), data_end);
  return end > offset ? (end - offset) / static_cast<std::int64_t>(window_size) : 0;
}

std::int64_t ComparedFiles::hole_end(File& file, std::int64_t offset) {
  // A hole inside the length, or past it, is as the file system tells it. One that runs
  // on past the length is what a file cut below offset tells too (no data after it).
  if (file.length < 0 || offset >= file.length || file.extent.end <= file.length)
    return file.extent.end;
  platform::LengthResult now = layer_.length(file.fd);
  std::int64_t now_length = after_skip(now.length, file.skip);
  if (now.error == 0 && now_length < file.length) file.extent.end = std::max(offset, now_length);
  return file.extent.end;
}

void ComparedFiles::close_all() {
  // Never a descriptor closed under a check.
  checks_.reset();
  for (File& file : files_) {
    // Never a descriptor closed under a read.
    drop_read_beside(file);
    if (file.fd >= 0) layer_.close(file.fd);
    file.fd = -1;
    file.extent = {};
  }
}

void put_open_error(device::Console& console, OpenFailure failure, const std::string& name) {
  if (failure == OpenFailure::none) return;
  if (failure == OpenFailure::file1) {
    console.beep();
    console.put_text("ERROR!  CAN'T OPEN FILE1 '");
  } else {
    console.put_text("ERROR!  CAN'T OPEN FILE2 '");
  }
  console.put_name(name);
  console.put_line("' - TRY AGAIN...");
}

}  // namespace compare
