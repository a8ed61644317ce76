#include "report/error_lines.h"

#include <cstddef>
#include <string>

#include "device/text.h"
#include "platform/unsafe_characters.h"

namespace report {

namespace {

void append_escaped(unsigned char c, std::string& out) {
  out += "\\x";
  out += device::lower_hex_digit(c >> 4);
  out += device::lower_hex_digit(c & 0xF);
}

}  // namespace

std::string safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = device::utf8_sequence_length(text, at);
    if (length == 0) {
      append_escaped(static_cast<unsigned char>(text[at]), out);
      ++at;
      continue;
    }
    char32_t c = device::utf8_code_point(text, at, length);
    if (!platform::unsafe_to_show(c)) {
      out.append(text.substr(at, length));
    } else if (length == 1) {
      append_escaped(static_cast<unsigned char>(c), out);
    } else {
      device::append_unicode_escape(c, out);
    }
    at += length;
  }
  return out;
}

void ErrorLines::settle_output() {
  if (output_ == nullptr) return;
  try {
    output_->settle();
  } catch (const device::ReaderGone&) {
    // Standard output's reader has gone: its sink knows it, and the run ends at its next
    // write there; the error line is still for standard error's reader.
  }
}

void ErrorLines::put(std::string_view text) {
  settle_output();
  std::string line = "duoscan: ";
  line += safe_text(text);
  line += '\n';
  try {
    sink_.write(line.data(), line.size());
  } catch (const device::ReaderGone&) {
    // Nobody reads standard error: the line is dropped, and the run goes on for standard
    // output and its status.
  }
}

void ErrorLines::put_try_help() {
  settle_output();
  constexpr std::string_view line = "Try 'duoscan --help'.\n";
  try {
    sink_.write(line.data(), line.size());
  } catch (const device::ReaderGone&) {
    // Dropped, as every error line nobody reads.
  }
}

}  // namespace report
