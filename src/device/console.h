// The console writer: every line of a run reaches standard output through it, with the
// fit rule of the 80-column line and the byte rules of the target (file/pipe or screen).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/coordinates.h"
#include "platform/output.h"

namespace device {

// Where the console's bytes finally go: standard output, or a test's capture.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(const char* data, std::size_t size) = 0;
};

// The reader of redirected output has gone (a closed pipe): the run has nobody to write
// for any more and ends.
class ReaderGone final : public std::exception {};

// Standard output, or any other descriptor. A write that fails otherwise (a full disk,
// say) is dropped: output that cannot be delivered is no error of the run, but the first
// such failure is told once on error_fd, so that a report cut short does not pass for a
// whole one.
class DescriptorSink final : public OutputSink {
 public:
  explicit DescriptorSink(int fd, int error_fd = platform::standard_error)
      : fd_(fd), error_fd_(error_fd) {}
  // Throws ReaderGone at the first write that finds the reader gone; drops every write
  // after it.
  void write(const char* data, std::size_t size) override;
  // Some of what was written has not arrived.
  bool incomplete() const { return reader_gone_ || failure_told_; }

 private:
  int fd_;
  int error_fd_;
  bool reader_gone_ = false;
  bool failure_told_ = false;
};

class Screen;
using platform::Column;

class Console {
 public:
  static constexpr std::int64_t line_width = 80;
  // The buffer is made with room to spare, so that the fatal report for a failed
  // allocation can be written without its growing: a piece of at most this many bytes
  // (as the screen sends it) is put without an allocation.
  static constexpr std::size_t spare_piece_size = 128;

  // Redirected output when screen is null; otherwise every byte goes through the screen.
  explicit Console(OutputSink& sink, Screen* screen = nullptr);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void put_text(std::string_view text);
  void put_line(std::string_view text);
  void put_number(std::int64_t n);
  // A file name as given. Redirected, its bytes as put_text writes them; on the screen,
  // text in the terminal's own character set, each byte that is no character there (a
  // control, a byte that is not valid text) as its glyph, fitted by the cells it takes.
  void put_name(std::string_view name);
  void beep();

  // A line end and text written as they stand, outside the fit rule (the fatal report).
  void put_line_end();
  void put_unfitted(std::string_view text);

  void flush();

  // Redirected output at the start of a line, where a line of at most 80 bytes that
  // holds no byte 0, 10 or 13 may go out through put_plain_line_layout: the line, given
  // with its line end as a layout, whose fields the caller then fills in place. Returns
  // where the layout now stands, valid until the next call. A longer layout fails a check.
  bool plain_line_ready() const { return screen_ == nullptr && column_ == Column::first(); }
  char* put_plain_line_layout(std::string_view layout);

  // The column at which the next character goes.
  Column column() const;

  // Lines closed by put_line or put_plain_line_layout so far. A line the fit rule breaks still
  // counts once: the page count is of lines put, not of rows shown.
  std::int64_t lines_put() const { return lines_put_; }

 private:
  void fit(std::size_t length);
  void emit(std::string_view text);
  void line_end();

  OutputSink& sink_;
  Screen* screen_;
  std::string buffer_;
  Column column_;  // redirected output only; the screen keeps its own cursor
  std::int64_t lines_put_ = 0;
};

}  // namespace device
