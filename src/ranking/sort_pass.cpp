#include "ranking/sort_pass.h"

#include <string>

namespace ranklist::ranking {

namespace {

// The `length` bytes from `column` (from 1), as many as the line holds.
std::string piece(std::string_view line, std::size_t column, std::size_t length) {
  if (column > line.size()) return std::string();
  return std::string(line.substr(column - 1, length));
}

}  // namespace

std::string sortCommand(const SortPass& pass) {
  return std::string("QSORT ") + users::kWorkFileName + " /-" + std::to_string(pass.countColumn) +
         ":" + std::to_string(kCountTextLength);
}

RankEntry cutEntry(std::string_view line, std::size_t countColumn) {
  return RankEntry{piece(line, users::kNameColumn, kNameTextLength),
                   piece(line, countColumn, kCountTextLength)};
}

}  // namespace ranklist::ranking
