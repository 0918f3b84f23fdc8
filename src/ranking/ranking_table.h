#pragma once
// The three rankings the bulletin prints: twenty entries each, cut from the
// first twenty lines of the work file after its sort.

#include <array>
#include <string>

namespace ranklist::ranking {

inline constexpr int kRankedEntries = 20;

struct RankEntry {
  std::string nameText;   // columns 43-62 of the work line (shorter if the line is)
  std::string countText;  // the pass's five count columns
};

using RankingTable = std::array<RankEntry, kRankedEntries>;

}  // namespace ranklist::ranking
