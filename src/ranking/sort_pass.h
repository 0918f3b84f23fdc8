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
#include "users/top_keys.h"
#include "users/work_file_format.h"

namespace ranklist::ranking {

inline constexpr std::size_t kCountTextLength = 5;
inline constexpr std::size_t kNameTextLength = 20;

// The last five columns of each count field, where each pass keys.
inline constexpr std::size_t kCallsCountColumn = users::kCallsKeyColumn;
inline constexpr std::size_t kUploadsCountColumn = users::kUploadsKeyColumn;
inline constexpr std::size_t kDownloadsCountColumn = users::kDownloadsKeyColumn;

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

// The pass's sort key of a work line as read (users::workLineKey): its five count
// columns, fewer when the line ends inside them.
std::string_view sortKey(std::string_view line, std::size_t countColumn);

// Whether `lines`, read back in their order, are in the pass's order:
// greatest key first, equal keys in any order. Returns the number (from 1)
// of the first line whose key is greater than the one before it, or 0 when
// there is none.
std::size_t firstOutOfOrder(const std::vector<std::string>& lines, std::size_t countColumn);

// Whether `lines`, read back in their order, reach the scan's top keys of the pass: line k
// (from 0) has a key at least as great as the k-th greatest the scan wrote. Returns the
// number (from 1) of the first line below its mark, or 0 when there is none.
std::size_t firstBelowTop(const std::vector<std::string>& lines, const users::TopKeys& top);

}  // namespace ranklist::ranking
