#include "device/console.h"

#include "device/screen.h"
#include "device/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/locale.h"
#include "platform/output.h"
#include "platform/terminal_session.h"
#include "platform/verify.h"

namespace device {

namespace {

constexpr std::size_t flush_size = Console::send_size;

// A plain line layout: the line and its CR LF.
constexpr std::size_t longest_layout = screen_width + 2;

// Every append but two is followed by a flush once the buffer holds flush_size bytes; a
// layout is flushed before instead, and the bell not at all. So when a piece comes, the
// buffer holds less than flush_size and at most a layout and a bell more.
constexpr std::size_t buffer_room = flush_size + longest_layout + 1 + Console::spare_piece_size;
static_assert(buffer_room <= Console::largest_send);

// Bytes that redirected output does not copy as they stand.
constexpr bool redirected_special(unsigned char c) {
  return c == 0 || (c >= 10 && c <= 13);
}

// Whether any of eight bytes is below 14, the only ones that can be special.
bool any_below_14(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  return ((word - 14 * ones) & ~word & highs) != 0;
}

// The index of the first special byte of text from start, or text.size().
std::size_t next_special(std::string_view text, std::size_t start) {
  std::size_t i = start;
  while (i + 8 <= text.size() && !any_below_14(text.data() + i))
    i += 8;
  for (; i < text.size(); ++i) {
    if (redirected_special(static_cast<unsigned char>(text[i]))) return i;
  }
  return i;
}

}  // namespace

Console::Console(OutputSink& sink, Screen* screen) : sink_(sink), screen_(screen) {
  buffer_.reserve(buffer_room);
}

Console::~Console() {
  try {
    flush();
  } catch (const ReaderGone&) {
    // Nobody is left to read what remains.
  }
}

Column Console::column() const {
  return screen_ ? screen_->column() : column_;
}

void Console::fit(std::size_t length) {
  std::int64_t room = Column(screen_width + 1) - column();
  if (length > 0 && static_cast<std::int64_t>(length) > room && column() != Column::first())
    line_end();
}

void Console::emit(std::string_view text) {
  if (screen_) {
    screen_->put(text, buffer_);
  } else {
    std::size_t run_start = 0;
    for (std::size_t i = next_special(text, 0); i < text.size(); i = next_special(text, i + 1)) {
      buffer_.append(text.data() + run_start, i - run_start);
      column_ += static_cast<std::int64_t>(i - run_start);
      run_start = i + 1;
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == 0) continue;
      if (c == 10 || c == 13) {
        buffer_ += "\r\n";
      } else {
        buffer_ += static_cast<char>(c);
      }
      column_ = Column::first();
    }
    buffer_.append(text.data() + run_start, text.size() - run_start);
    column_ += static_cast<std::int64_t>(text.size() - run_start);
  }
  if (buffer_.size() >= flush_size) send();
}

void Console::line_end() {
  if (screen_) {
    screen_->line_end(buffer_);
  } else {
    buffer_ += "\r\n";
    column_ = Column::first();
  }
  if (buffer_.size() >= flush_size) send();
}

void Console::put_text(std::string_view text) {
  fit(text.size());
  emit(text);
}

void Console::put_line(std::string_view text) {
  fit(text.size());
  emit(text);
  line_end();
  ++lines_put_;
}

void Console::put_number(std::int64_t n) {
  char text[number_text_room + 1];
  std::size_t length = decimal_text(n, text);
  text[length++] = ' ';
  put_text(std::string_view(text, length));
}

void Console::put_name(std::string_view name) {
  if (!screen_) {
    put_text(name);
    return;
  }
  std::vector<platform::TextPiece> pieces = platform::locale_text_pieces(name);
  std::int64_t cells = 0;
  for (const platform::TextPiece& piece : pieces)
    cells += piece.columns < 0 ? 1 : piece.columns;
  fit(static_cast<std::size_t>(cells));
  std::size_t at = 0;
  for (const platform::TextPiece& piece : pieces) {
    if (piece.columns < 0) {
      // No byte acts on the screen: this one shows its glyph.
      screen_->put(name.substr(at, 1), buffer_);
    } else {
      screen_->put_character(name.substr(at, piece.size), piece.columns, buffer_);
    }
    at += piece.size;
  }
  if (buffer_.size() >= flush_size) send();
}

void Console::beep() {
  if (screen_) {
    screen_->bell(buffer_);
  } else {
    buffer_ += '\a';
  }
}

char* Console::put_plain_line_layout(std::string_view layout) {
  platform::verify(layout.size() <= longest_layout);
  // Flushed before rather than after: the caller is still to fill the line.
  if (buffer_.size() >= flush_size) send();
  std::size_t at = buffer_.size();
  buffer_.append(layout);
  ++lines_put_;
  return buffer_.data() + at;
}

char* Console::put_plain_line_layouts(std::string_view layout, std::int64_t& count) {
  platform::verify(!layout.empty() && layout.size() <= longest_layout && count > 0);
  if (buffer_.size() >= flush_size) send();
  std::size_t at = buffer_.size();
  // Each layout begins below flush_size, as when each is flushed before.
  auto fit = static_cast<std::int64_t>((flush_size - 1 - at) / layout.size()) + 1;
  count = std::min(count, fit);
  buffer_.append(layout);
  // The copies double from the first.
  for (auto made = std::int64_t{1}; made < count;) {
    std::int64_t more = std::min(made, count - made);
    buffer_.append(buffer_, at, static_cast<std::size_t>(more) * layout.size());
    made += more;
  }
  lines_put_ += count;
  return buffer_.data() + at;
}

void Console::put_line_end() {
  line_end();
}

void Console::put_unfitted(std::string_view text) {
  emit(text);
}

void Console::send() {
  if (buffer_.empty()) return;
  // The buffer given back in its place is at least as large: the pieces still fit.
  sink_.hand_over(buffer_);
  buffer_.clear();
  if (screen_) screen_->flushed();
}

void Console::flush() {
  bool nothing_to_send = buffer_.empty();
  send();
  sink_.settle();
  // The screen follows a change of the terminal's size also when nothing was sent: the
  // status line's next draw needs the output area set for the new size first.
  if (nothing_to_send && screen_) screen_->flushed();
}

}  // namespace device
