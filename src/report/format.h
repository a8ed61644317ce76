// What a run writes in place of the classic report, as --format names it: one of the
// listings for scripts, or the side-by-side rows.
#pragma once

namespace report {

enum class Format { plain, ranges, json, hex };

// The formats a Listing writes (listing.h).
constexpr bool is_listing(Format format) {
  switch (format) {
    case Format::plain:
    case Format::ranges:
    case Format::json:
      return true;
    case Format::hex:
      return false;
  }
  return false;
}

}  // namespace report
