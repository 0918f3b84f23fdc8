#pragma once
// The three sort passes of the rankings: the command each hands to the
// command processor, where its count is cut from a work line, and the table
// it fills. The key of each command is exactly the five columns it reads back.

#include <array>
#include <cstddef>
#include <string_view>

#include "app/run.h"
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
  int number;                // 1-3, also the pass digit of its failure locations
  std::string_view command;  // the whole command line, sort key included
  std::size_t countColumn;   // first column of countText, from 1
  RankingTable Run::*table;  // the table this pass fills
};

inline constexpr std::array<SortPass, 3> kSortPasses{{
    {1, "QSORT USERTEMP.PRN /-1:5", kCallsCountColumn, &Run::topCallers},
    {2, "QSORT USERTEMP.PRN /-16:5", kUploadsCountColumn, &Run::topUploaders},
    {3, "QSORT USERTEMP.PRN /-30:5", kDownloadsCountColumn, &Run::topDownloaders},
}};

// Cuts one entry from a work line as read: countText is the five bytes from
// `countColumn`, nameText the twenty from column 43. A piece running past the
// end of the line stops there; one starting past the end is empty.
RankEntry cutEntry(std::string_view line, std::size_t countColumn);

}  // namespace ranklist::ranking
