// Places counted along one line of things, each kind its own type that says what it counts
// and from where: a row or a column of a text screen counts from 1, as terminals count
// them; a place in a buffer counts from 0. A row is never passed for a column, nor a count
// of cells for either.
#pragma once

#include <cstdint>
#include <ostream>
#include <type_traits>

namespace platform {

template <typename Tag, std::int64_t origin>
class Coordinate {
 public:
  // The first place.
  constexpr Coordinate() = default;
  static constexpr Coordinate first() { return Coordinate(); }
  // The place numbered so, counted as this kind counts (origin is the first).
  constexpr explicit Coordinate(std::int64_t number) : number_(number) {}

  constexpr std::int64_t number() const { return number_; }

  // Moved on, or back, by a count of places.
  constexpr Coordinate operator+(std::int64_t places) const { return Coordinate(number_ + places); }
  constexpr Coordinate operator-(std::int64_t places) const { return Coordinate(number_ - places); }
  constexpr Coordinate& operator+=(std::int64_t places) {
    number_ += places;
    return *this;
  }
  constexpr Coordinate& operator++() {
    ++number_;
    return *this;
  }
  // How many places from `from` on to `to`.
  friend constexpr std::int64_t operator-(Coordinate to, Coordinate from) {
    return to.number_ - from.number_;
  }

  // Spelt out rather than a defaulted <=>, which clang-tidy 14 misreads as a literal 0
  // used for a null pointer.
  friend constexpr bool operator==(Coordinate, Coordinate) = default;
  friend constexpr bool operator<(Coordinate a, Coordinate b) { return a.number_ < b.number_; }
  friend constexpr bool operator<=(Coordinate a, Coordinate b) { return a.number_ <= b.number_; }
  friend constexpr bool operator>(Coordinate a, Coordinate b) { return a.number_ > b.number_; }
  friend constexpr bool operator>=(Coordinate a, Coordinate b) { return a.number_ >= b.number_; }

  friend std::ostream& operator<<(std::ostream& out, Coordinate place) {
    return out << place.number_;
  }

 private:
  std::int64_t number_ = origin;
};

// Where a character stands on a text screen, from 1: the top row, the leftmost column.
using Row = Coordinate<struct RowTag, 1>;
using Column = Coordinate<struct ColumnTag, 1>;
static_assert(!std::is_convertible_v<Row, Column> && !std::is_convertible_v<std::int64_t, Column>);

}  // namespace platform
