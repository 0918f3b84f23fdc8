/*
 * Builds a count's text from right to left in a small buffer and copies its tail; the appending
 * form grows the string first and writes through the same routine.
 */
#include "users/count_text.h"

#include <cstring>

namespace ranklist::users {

void putCountText(char* at, std::int16_t count, std::size_t width) {
  // Four blanks, sign and at most five digits: built from the right.
  char text[10];
  std::size_t start = sizeof text;
  // Negated as an int, so -32768 gives 32768, which 16 signed bits cannot hold.
  unsigned magnitude =
      count < 0 ? static_cast<unsigned>(-static_cast<int>(count)) : static_cast<unsigned>(count);
  do {
    text[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  text[--start] = count < 0 ? '-' : ' ';
  for (int blank = 0; blank < 4; ++blank) text[--start] = ' ';
  // A one-digit count fills just six characters, hence the width limit of 6.
  std::memcpy(at, text + sizeof text - width, width);
}

void appendCountText(std::string& out, std::int16_t count, std::size_t width) {
  const std::size_t at = out.size();
  out.resize(at + width);
  putCountText(out.data() + at, count, width);
}

}  // namespace ranklist::users
