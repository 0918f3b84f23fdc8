/*
 * Turns one key argument into a zero-based column range, taking the text apart from the front:
 * slash, optional sign, then the numbers on either side of the first colon.
 */
#include "sort_key.h"

#include <charconv>
#include <limits>

namespace ranklist::qsort {
namespace {

// A positive decimal number of digits only (from_chars alone would not refuse a sign).
bool parsePositive(std::string_view text, std::uint32_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first non-digit, so ptr == end is what refuses "5x", or the "2:3" left
  // over from "/1:2:3".
  return ec == std::errc() && ptr == end && value >= 1;
}

}  // namespace

bool parseKey(std::string_view text, Key& key) {
  if (text.empty() || text.front() != '/') return false;
  text.remove_prefix(1);
  Direction direction = Direction::kAscending;
  // Only one sign is taken off; in "/--5:2" the second reaches parsePositive, which refuses it.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') direction = Direction::kDescending;
    text.remove_prefix(1);
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  if (!parsePositive(text.substr(0, colon), start) ||
      !parsePositive(text.substr(colon + 1), length)) {
    return false;
  }
  // start is at least 1 here, so start - 1 cannot wrap. With start 2 the longest length accepted
  // is 4294967294, which keeps column + length within 32 bits.
  if (length > std::numeric_limits<std::uint32_t>::max() - (start - 1)) return false;
  // "/-16:5" gives column 15, length 5, descending.
  key = Key{start - 1, length, direction};
  return true;
}

}  // namespace ranklist::qsort
