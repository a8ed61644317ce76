// Loaded into duoscan with LD_PRELOAD: makes positioned reads slow or failing.
//   READ_FAILURE="errno@offset": every pread that starts at or past offset fails with errno.
//   READ_DELAY_MS="n": every pread first waits n milliseconds, as on a slow disk.
//   READ_STARTED="path": the first pread makes an empty file there before it waits, so
//   that a test knows the program has come as far as reading.
//   READ_STOP="offset": the first pread at or past offset first stops the process
//   (SIGSTOP), so that a test can change the files while it waits and then let it go on
//   (SIGCONT). SEEK_STOP="offset": the same at the first lseek for data (SEEK_DATA).
//   Only the first of those calls stops, whichever thread makes it.
// Without any of them every read goes through as it is.
//
// Both entry points, pread and pread64 (and lseek and lseek64), are defined here: the renaming of
// pread to pread64 that 64-bit offsets bring would make them one.
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

int failing_errno = 0;
long long failing_offset = 0;
long delay_ms = 0;
const char* started_path = nullptr;
// -1: no stop there. Either becomes -1 once the stop has been made.
std::atomic<long long> read_stop{-1};
std::atomic<long long> seek_stop{-1};
int pipe_errno = 0;
long long pipe_failing_count = 0;
long long pipe_bytes = 0;  // given by reads of pipes so far

__attribute__((constructor)) void read_settings() {
  if (const char* failure = std::getenv("READ_FAILURE")) {
    char* at = nullptr;
    failing_errno = static_cast<int>(std::strtol(failure, &at, 10));
    if (at != nullptr && *at == '@') failing_offset = std::strtoll(at + 1, nullptr, 10);
  }
  if (const char* delay = std::getenv("READ_DELAY_MS")) delay_ms = std::strtol(delay, nullptr, 10);
  started_path = std::getenv("READ_STARTED");
  if (const char* failure = std::getenv("PIPE_FAILURE")) {
    char* at = nullptr;
    pipe_errno = static_cast<int>(std::strtol(failure, &at, 10));
    if (at != nullptr && *at == '@') pipe_failing_count = std::strtoll(at + 1, nullptr, 10);
  }
  if (const char* stop = std::getenv("READ_STOP")) read_stop = std::strtoll(stop, nullptr, 10);
  if (const char* stop = std::getenv("SEEK_STOP")) seek_stop = std::strtoll(stop, nullptr, 10);
}

// The first call at or past stop's offset stops the process until it is continued.
void stop_once_at(std::atomic<long long>& stop, long long offset) {
  long long at = stop.load();
  if (at < 0 || offset < at || !stop.compare_exchange_strong(at, -1)) return;
  read_stop = -1;
  seek_stop = -1;
  int saved = errno;
  ::kill(::getpid(), SIGSTOP);
  errno = saved;
}

// Waits as configured; whether a read at offset is to fail, with errno set when it is.
bool fails_at(long long offset) {
  stop_once_at(read_stop, offset);
  if (started_path != nullptr) {
    int saved = errno;
    int fd = ::open(started_path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    errno = saved;
    started_path = nullptr;
  }
  if (delay_ms > 0) {
    struct timespec pause = {delay_ms / 1000, (delay_ms % 1000) * 1000000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  if (failing_errno == 0 || offset < failing_offset) return false;
  errno = failing_errno;
  return true;
}

template <typename Function>
Function next_function(Function& next, const char* name) {
  if (next == nullptr) next = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
  return next;
}

}  // namespace

// The C library's own parameter names are reserved ones.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static ssize_t (*next)(int, void*, size_t, off_t) = nullptr;
  if (fails_at(offset)) return -1;
  return next_function(next, "pread")(fd, buffer, size, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  static ssize_t (*next)(int, void*, size_t, off64_t) = nullptr;
  if (fails_at(offset)) return -1;
  return next_function(next, "pread64")(fd, buffer, size, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" off_t lseek(int fd, off_t offset, int whence) {
  static off_t (*next)(int, off_t, int) = nullptr;
  if (whence == SEEK_DATA) stop_once_at(seek_stop, offset);
  return next_function(next, "lseek")(fd, offset, whence);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" off64_t lseek64(int fd, off64_t offset, int whence) {
  static off64_t (*next)(int, off64_t, int) = nullptr;
  if (whence == SEEK_DATA) stop_once_at(seek_stop, offset);
  return next_function(next, "lseek64")(fd, offset, whence);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static ssize_t (*next)(int, void*, size_t) = nullptr;
  struct stat info;
  bool pipe = pipe_errno != 0 && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
  if (pipe && pipe_bytes >= pipe_failing_count) {
    errno = pipe_errno;
    return -1;
  }
  ssize_t got = next_function(next, "read")(fd, buffer, size);
  if (pipe && got > 0) pipe_bytes += got;
  return got;
}
