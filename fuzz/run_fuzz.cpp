// A whole run on two in-memory files with any switches, keys, read failures and a reader
// that may go away: the redirected report keeps its byte rules, a failed read ends it
// with the fatal report, after which nothing of the run is printed, and every file
// opened is closed however the run ends.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "compare/memory_files_test_support.h"
#include "device/console.h"
#include "device/keyboard.h"
#include "fuzz_input.h"
#include "report/fatal_places.h"
#include "run/run.h"

namespace {

// Keys from the input, then polls that find nothing for a while, then the end of the input.
class ScriptedKeyboard final : public device::Keyboard {
 public:
  explicit ScriptedKeyboard(std::string_view keys) : keys_(keys) {}
  int poll_key() override {
    if (next_ < keys_.size()) return static_cast<unsigned char>(keys_[next_++]);
    return --idle_polls_ > 0 ? 0 : device::input_ended;
  }
  int wait_key() override {
    for (;;) {
      int key = poll_key();
      if (key != 0) return key;
      // Nothing will be typed any more: a wait would never end.
      if (next_ >= keys_.size()) return device::input_ended;
    }
  }

 private:
  std::string_view keys_;
  std::size_t next_ = 0;
  int idle_polls_ = 1 << 16;
};

// Standard output whose reader goes away after so many bytes, as a pipe into head does.
class GoingSink final : public device::OutputSink {
 public:
  explicit GoingSink(std::size_t room) : room_(room) {}
  void write(const char* data, std::size_t size) override {
    if (gone) return;
    if (size > room_) {
      bytes.append(data, room_);
      gone = true;
      throw device::ReaderGone();
    }
    bytes.append(data, size);
    room_ -= size;
  }
  std::string bytes;
  bool gone = false;

 private:
  std::size_t room_;
};

// Where the fatal report of a failed read says it arose: " in read_window of FILE1 ...".
constexpr std::string_view fatal_marker = " in read_window of FILE";
static_assert(fatal_marker.substr(4, 11) == report::fatal_place::read_window);

constexpr int read_errors[] = {EIO, EACCES, EINVAL, ENODEV, ENOMEDIUM, EMEDIUMTYPE, EBADF, EISDIR};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  std::uint8_t choices = in.byte();
  std::vector<std::string> arguments;
  if (choices & 1) arguments = {"A", "B"};
  for (int count = in.byte() % 6; count > 0; --count) {
    std::string_view argument = in.counted();
    // An argument ends at its first NUL, as exec passes it.
    argument = argument.substr(0, argument.find('\0'));
    // Names are printed as given: one holding the place of the fatal report could fake it.
    argument = argument.substr(0, argument.find(report::fatal_place::read_window));
    arguments.emplace_back(argument);
  }
  compare::MemoryFileLayer files;
  files.files["A"] = std::string(in.counted());
  files.files["B"] = std::string(in.counted());
  if (choices & 2) {
    files.far_lengths["A"] =
        static_cast<std::int64_t>(files.files["A"].size() + in.word() % (1 << 18));
    files.far_lengths["B"] =
        static_cast<std::int64_t>(files.files["B"].size() + in.word() % (1 << 18));
  }
  if (choices & 4) {
    files.read_error = read_errors[in.byte() % (sizeof read_errors / sizeof read_errors[0])];
    files.failing_read = 1 + in.byte() % 64;
  }
  if (choices & 8) files.length_error = EIO;
  std::size_t room = choices & 32 ? in.word() % 4096 : ~std::size_t{0};
  ScriptedKeyboard keyboard(in.rest());

  GoingSink sink(room);
  {
    device::Console console(sink, nullptr);
    run::run_sequence(arguments, {console, keyboard, files, (choices & 16) != 0});
  }
  const std::string& out = sink.bytes;
  constexpr std::string_view banner_start = "\r\nDUOSCAN v1.00 - ";
  std::size_t shown = sink.gone ? std::min(out.size(), banner_start.size()) : banner_start.size();
  if (out.compare(0, shown, banner_start.substr(0, shown)) != 0) std::abort();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\0') std::abort();
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) std::abort();
    if (out[i] == '\r' && (i + 1 == out.size() ? !sink.gone : out[i + 1] != '\n')) std::abort();
  }
  bool read_failed =
      files.read_error != 0 && static_cast<int>(files.reads.size()) >= files.failing_read;
  std::size_t fatal = out.find(fatal_marker);
  // A reader that went early may have missed the report.
  if (!sink.gone && read_failed != (fatal != std::string::npos)) std::abort();
  if (fatal != std::string::npos) {
    std::string after = out.substr(fatal);
    if (after.find("OFFSET::") != std::string::npos ||
        after.find("No differences encountered") != std::string::npos) {
      std::abort();
    }
  }
  // Every file opened was closed again.
  if (files.closed.size() != static_cast<std::size_t>(files.open_count)) std::abort();
  return 0;
}
