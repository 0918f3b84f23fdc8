#pragma once
// What the history adds to a night's rankings: for each ranked entry its rank
// in the same table at the previous snapshot and its gain since, and the
// rankings of the greatest gains over a period.
//
// A ranked entry is only the name text and count text the sorter gave back,
// so it is found again among tonight's users by the work line each user makes
// (users/work_line.h): the first user in record order whose line gives that
// name and count text, each user matched once a table. Ranks in a snapshot
// follow the bulletin's order: the count text's bytes greatest first (as the
// sorter compares them), equal ones in record order.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "history/snapshot.h"
#include "ranking/ranking_table.h"

namespace ranklist::history {

struct EntryMovement {
  bool matched = false;             // found among tonight's users (a sorter's own line is not)
  std::optional<int> previousRank;  // none: a new user since the previous snapshot (or none)
  std::uint16_t gain = 0;           // since the previous snapshot; all his count when new
};
using TableMovement = std::array<EntryMovement, ranking::kRankedEntries>;
using Movement = std::array<TableMovement, 3>;

// The movement of each entry of `rankings`, tonight's users being `now` and
// the previous snapshot `previous` (null where there is none).
Movement movementOf(const ranking::Rankings& rankings, const Snapshot& now,
                    const Snapshot* previous);

// The index in now.users of each entry of each table, or none.
std::array<std::array<std::optional<std::size_t>, ranking::kRankedEntries>, 3> matchEntries(
    const ranking::Rankings& rankings, const Snapshot& now);

// The rank `user` would have in table `table` of `snapshot`, which holds him.
int rankIn(const Snapshot& snapshot, const SnapshotUser& user, std::size_t table);

struct PeriodEntry {
  SnapshotUser user;
  std::uint16_t gain = 0;
};

// The greatest gains of tonight's users since `base`.
struct PeriodRankings {
  int days = 0;                                    // the period asked for
  std::optional<platform::Date> since;             // the base's date; none where there was no base
  std::array<std::vector<PeriodEntry>, 3> tables;  // up to kRankedEntries each
};

// Ranks `now`'s users by their gains since `base` (null: everyone gains all),
// greatest first, equal gains in record order.
PeriodRankings periodRankings(const Snapshot& now, const Snapshot* base);

}  // namespace ranklist::history
