#pragma once

// A sort key of the bundled sorter, as written on its command line: "/[+|-]S:L" names the
// columns S..S+L-1 of each line (counted from 1); "-" sorts greatest first, "+" or no sign
// smallest first.

#include <cstdint>
#include <string_view>

namespace ranklist::qsort {

// Which way a key sorts.
enum class Direction { kAscending, kDescending };

// One key: the columns [column, column + length) of a line, counted from 0.
struct Key {
  std::uint32_t column = 0;
  std::uint32_t length = 0;
  Direction direction = Direction::kAscending;

  friend bool operator==(const Key&, const Key&) = default;
};

// Parses one key argument such as "/-16:5". Both numbers are plain decimal digits, at least 1,
// and the last column S+L-1 must fit in 32 bits. Returns false (leaving `key` as it was) for
// anything else: a missing slash or colon, a column or length of 0, signs or blanks inside
// the numbers, overflowing numbers, trailing text.
bool parseKey(std::string_view text, Key& key);

}  // namespace ranklist::qsort
