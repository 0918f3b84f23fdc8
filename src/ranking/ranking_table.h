#pragma once
// The three rankings the bulletin prints: twenty entries each, cut from the
// first twenty lines of the work file after its sort.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ranklist::ranking {

inline constexpr int kRankedEntries = 20;

struct RankEntry {
  std::string nameText;   // columns 43-62 of the work line (shorter if the line is)
  std::string countText;  // the pass's five count columns
  std::string line{};     // the whole work line as read back (the data finds its record by it)
};

using RankingTable = std::array<RankEntry, kRankedEntries>;

// The three tables, in the order of their passes; a pass names its table by index.
inline constexpr std::size_t kTopCallers = 0;
inline constexpr std::size_t kTopUploaders = 1;
inline constexpr std::size_t kTopDownloaders = 2;
using Rankings = std::array<RankingTable, 3>;

// An entry text as it may be shown or written: bytes 0-31 and 127 become
// blanks, so a caller's name never carries control sequences into the
// bulletin, the terminal or a pipe. The tables keep the bytes as they are.
std::string displayText(std::string_view text);

// An entry as the echo line, the bulletin rows and the screen show it: its
// name text, then its count text, both as displayText.
std::string displayText(const RankEntry& entry);

}  // namespace ranklist::ranking
