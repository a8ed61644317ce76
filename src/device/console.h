// The console writer: every line of a run reaches standard output through it, with the
// fit rule of the 80-column line and the byte rules of the target (file/pipe or screen).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "device/output_sink.h"
#include "device/screen.h"
#include "platform/coordinates.h"

namespace device {

class Console {
 public:
  // The buffer is made with room to spare, so that the fatal report for a failed
  // allocation can be written without its growing: a piece of at most this many bytes
  // (as the screen sends it) is put without an allocation.
  static constexpr std::size_t spare_piece_size = 128;
  // The buffer goes to the sink once it holds send_size bytes; a send is never more than
  // largest_send but for a piece longer than the spare room (a long name).
  static constexpr std::size_t send_size = std::size_t{1} << 17;
  static constexpr std::size_t largest_send = send_size + 1024;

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

  // Everything put so far has gone out (a sink that writes beside the run has written it).
  void flush();

  // Redirected output at the start of a line, where a line of at most 80 bytes that
  // holds no byte 0, 10 or 13 may go out through put_plain_line_layout: the line, given
  // with its line end as a layout, whose fields the caller then fills in place. Returns
  // where the layout now stands, valid until the next call. A longer layout fails a check.
  bool plain_line_ready() const { return screen_ == nullptr && column_ == Column::first(); }
  char* put_plain_line_layout(std::string_view layout);
  // The same for up to count lines of one layout, one after the other: count becomes how
  // many were put (at least one), as many as put one by one before the buffer goes out.
  char* put_plain_line_layouts(std::string_view layout, std::int64_t& count);

  // The column at which the next character goes.
  Column column() const;

  // Lines closed by put_line or put_plain_line_layout so far. A line the fit rule breaks still
  // counts once: the page count is of lines put, not of rows shown.
  std::int64_t lines_put() const { return lines_put_; }

 private:
  // Hands the buffer to the sink, which may write it beside the run.
  void send();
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
