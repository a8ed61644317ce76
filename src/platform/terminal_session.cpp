#include "platform/terminal_session.h"

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "platform/status_line_printer.h"
#include "platform/terminal_signals.h"

namespace platform {

std::optional<TerminalSize> terminal_size(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  return TerminalSize{Row(size.ws_row), Column(size.ws_col)};
}

TerminalSession::~TerminalSession() {
  restore();
}

void TerminalSession::begin(int input_fd, int output_fd) {
  if (begun_) return;
  if (!take_terminal(input_fd, output_fd))
    throw std::logic_error("a second terminal session while one is under way");
  begun_ = true;
  byte_input_.make_room();
  struct stat input_device {};
  struct stat output_device {};
  keyboard_shows_output_ =
      input_fd >= 0 && output_fd >= 0 && ::fstat(input_fd, &input_device) == 0 &&
      ::fstat(output_fd, &output_device) == 0 && input_device.st_rdev == output_device.st_rdev;
}

std::optional<CursorPosition> TerminalSession::query_cursor(std::int64_t timeout_ms) {
  return ask("\x1b[6n", timeout_ms);
}

std::optional<TerminalSize> TerminalSession::query_size(std::int64_t timeout_ms) {
  // The terminal keeps the cursor inside the screen: at the far corner it names the last
  // row and column.
  std::optional<CursorPosition> corner =
      ask("\x1b"
          "7\x1b[9999;9999H\x1b[6n\x1b"
          "8",
          timeout_ms);
  if (!corner) return std::nullopt;
  return TerminalSize{corner->row, corner->column};
}

std::optional<CursorPosition> TerminalSession::ask(std::string_view query,
                                                   std::int64_t timeout_ms) {
  // The answer comes back as input of the terminal asked: without our own raw keyboard
  // there it would be mixed with what the user types for the shell, or, with the
  // keyboard on another terminal, never reach us, so the question is not asked at all.
  // A terminal that has let one question go unanswered is not asked again: each question
  // would cost its wait, and the end of the session a wait for its late answer.
  if (!begun_ || terminal_output_fd() < 0 || !terminal_in_force() || !terminal_input_raw() ||
      !keyboard_shows_output_ || unanswered_)
    return std::nullopt;
  byte_input_.query_to_be_sent();
  status_line_printer().write(terminal_output_fd(), query.data(), query.size());
  byte_input_.query_sent();
  std::optional<CursorPosition> answer = byte_input_.read_cursor_report(timeout_ms);
  if (!answer && !byte_input_.ended()) unanswered_ = true;
  return answer;
}

void TerminalSession::set_scrolling_region(Row last) {
  if (!begun_ || terminal_output_fd() < 0 || last < Row::first()) return;
  char bytes[64];
  // ESC D then ESC M: a no-op, except on the bottom row, where the screen scrolls up. The
  // region in force is reset first (the cursor kept), so that the bottom row is the
  // screen's: on the last row of a region set for a smaller terminal ESC D would scroll a
  // report line out of that region.
  int length = std::snprintf(bytes, sizeof bytes,
                             "\x1b"
                             "7\x1b[r\x1b"
                             "8\x1b"
                             "D\x1b"
                             "M\x1b"
                             "7\x1b[1;%lldr\x1b"
                             "8",
                             static_cast<long long>(last.number()));
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof bytes) return;
  set_region_bytes(bytes, static_cast<std::size_t>(length));
  // In the background the region waits for SIGCONT: the shell owns the screen now.
  if (terminal_in_force() && in_foreground(terminal_output_fd()))
    status_line_printer().write(terminal_output_fd(), bytes, static_cast<std::size_t>(length));
}

void TerminalSession::set_region_again_if_due() {
  if (!begun_ || terminal_output_fd() < 0) return;
  char bytes[64];
  std::size_t length = consume_region_due(bytes, sizeof bytes);
  if (length > 0) status_line_printer().write(terminal_output_fd(), bytes, length);
}

void TerminalSession::set_line_open(bool open) {
  platform::set_line_open(open);
}

int TerminalSession::resize_count() const {
  return platform::resize_count();
}

bool TerminalSession::consume_resized() {
  return platform::consume_resized();
}

bool TerminalSession::consume_resumed() {
  return platform::consume_resumed();
}

void TerminalSession::restore() {
  if (!begun_) return;
  // While the keyboard is still raw: an answer left for the shell would show as typed.
  byte_input_.take_late_answers();
  begun_ = false;
  release_terminal();
  byte_input_.clear();
}

}  // namespace platform
