// Loaded into duoscan with LD_PRELOAD by the resume test: a write to a terminal that holds
// a character of more than one byte ends just after that character's first byte, as a
// write cut short by the terminal's room may, and SIGCONT arrives right then, before the
// rest is written.
//   SPLIT_WRITES="n": the first n such writes are split; the others go through as they are.
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

long splits_left = 0;

__attribute__((constructor)) void read_settings() {
  if (const char* count = std::getenv("SPLIT_WRITES"))
    splits_left = std::strtol(count, nullptr, 10);
}

WriteFunction real_write() {
  static WriteFunction real = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
  return real;
}

// Where a write of data is cut: just after the first byte of its first character of more
// than one byte; 0 where it holds none.
size_t cut_at(const unsigned char* data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] >= 0xC2 && data[i] <= 0xF4) return i + 1;
  }
  return 0;
}

}  // namespace

// The C library's own parameter names are reserved ones.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  size_t cut = splits_left > 0 && fd == 1 && ::isatty(fd) == 1
                   ? cut_at(static_cast<const unsigned char*>(data), size)
                   : 0;
  if (cut == 0) return real_write()(fd, data, size);
  --splits_left;
  ssize_t put = real_write()(fd, data, cut);
  if (put > 0) ::kill(::getpid(), SIGCONT);
  return put;
}
