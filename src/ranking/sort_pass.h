#pragma once
// The three sort passes of the rankings: where each cuts its count from a work
// line, the table it fills, and the command it hands to the command processor,
// whose key is made from the same five count columns it reads back.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/ranking_table.h"
#include "users/work_file_format.h"

namespace ranklist::ranking {

inline constexpr std::size_t kCountTextLength = 5;
inline constexpr std::size_t kNameTextLength = 20;

// The last five columns of each count field: the calls field is five wide,
// the uploads and downloads fields six (a minus sign may lead them).
inline constexpr std::size_t kCallsCountColumn = users::kCallsColumn;
inline constexpr std::size_t kUploadsCountColumn = users::kUploadsColumn + 1;
inline constexpr std::size_t kDownloadsCountColumn = users::kDownloadsColumn + 1;

struct SortPass {
  int number;               // 1-3, also the pass digit of its failure locations
  std::size_t countColumn;  // first column of countText, from 1
  std::size_t table;        // the index in Rankings of the table this pass fills
};

inline constexpr std::array<SortPass, 3> kSortPasses{{
    {1, kCallsCountColumn, kTopCallers},
    {2, kUploadsCountColumn, kTopUploaders},
    {3, kDownloadsCountColumn, kTopDownloaders},
}};

// The pass's whole command line: "QSORT USERTEMP.PRN /-C:5", greatest first on
// the five columns from its countColumn C.
std::string sortCommand(const SortPass& pass);

// Cuts one entry from a work line as read: countText is the five bytes from
// `countColumn`, nameText the twenty from column 43. A piece running past the
// end of the line stops there; one starting past the end is empty.
RankEntry cutEntry(std::string_view line, std::size_t countColumn);

// The pass's sort key of a work line as read: its five count columns, fewer
// when the line ends inside them. Keys order as the bundled sorter orders
// them: byte by byte as unsigned values, a column past the line's end below
// every byte, so a key that is a prefix of another is the smaller.
std::string_view sortKey(std::string_view line, std::size_t countColumn);

// Whether `lines`, read back in their order, are in the pass's order:
// greatest key first, equal keys in any order. Returns the number (from 1)
// of the first line whose key is greater than the one before it, or 0 when
// there is none.
std::size_t firstOutOfOrder(const std::vector<std::string>& lines, std::size_t countColumn);

}  // namespace ranklist::ranking
