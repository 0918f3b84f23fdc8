#include "ranking/sort_pass.h"

#include <string>

namespace ranklist::ranking {

namespace {

// The `length` bytes from `column` (from 1), as many as the line holds.
std::string_view piece(std::string_view line, std::size_t column, std::size_t length) {
  if (column > line.size()) return std::string_view();
  return line.substr(column - 1, length);
}

}  // namespace

std::string sortCommand(const SortPass& pass) {
  return std::string("QSORT ") + users::kWorkFileName + " /-" + std::to_string(pass.countColumn) +
         ":" + std::to_string(kCountTextLength);
}

RankEntry cutEntry(std::string_view line, std::size_t countColumn) {
  return RankEntry{std::string(piece(line, users::kNameColumn, kNameTextLength)),
                   std::string(sortKey(line, countColumn)), std::string(line)};
}

std::string_view sortKey(std::string_view line, std::size_t countColumn) {
  return piece(line, countColumn, kCountTextLength);
}

std::size_t firstOutOfOrder(const std::vector<std::string>& lines, std::size_t countColumn) {
  // string_view compares as unsigned bytes (char_traits<char>), a prefix
  // below anything longer: the sorter's order exactly.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (sortKey(lines[k - 1], countColumn) < sortKey(lines[k], countColumn)) return k + 1;
  }
  return 0;
}

}  // namespace ranklist::ranking
