#include "history/movement.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ranking/sort_pass.h"
#include "users/count_text.h"
#include "users/user_record.h"
#include "users/work_line.h"

namespace ranklist::history {

namespace {

// The record a snapshot user stands for: his name and counts, nothing else.
users::UserRecord recordOf(const SnapshotUser& user) {
  users::UserRecord record;
  std::fill(record.bytes.begin(), record.bytes.end(), ' ');
  std::copy(user.name.begin(), user.name.end(), record.bytes.begin() + users::kNameOffset);
  const std::size_t offsets[] = {users::kCallsOffset, users::kUploadsOffset,
                                 users::kDownloadsOffset};
  for (std::size_t c = 0; c < 3; ++c) {
    const auto bytes = users::encodeCount(static_cast<std::int16_t>(user.counts[c]));
    record.bytes[offsets[c]] = static_cast<char>(bytes[0]);
    record.bytes[offsets[c] + 1] = static_cast<char>(bytes[1]);
  }
  return record;
}

// The sort key of a count (its text in the last five columns), its bytes as one number, so
// that comparing numbers compares the texts as the sorter does. Made once for every stored
// value: the ranks of a night compare a million users' keys three times.
std::uint64_t keyOf(std::uint16_t count) {
  static const std::vector<std::uint64_t> keys = [] {
    std::vector<std::uint64_t> all(65536);
    for (std::size_t value = 0; value < all.size(); ++value) {
      char text[ranking::kCountTextLength];
      users::putCountText(text, static_cast<std::int16_t>(value), ranking::kCountTextLength);
      std::uint64_t key = 0;
      for (char c : text) key = (key << 8) | static_cast<unsigned char>(c);
      all[value] = key;
    }
    return all;
  }();
  return keys[count];
}

std::size_t countColumnOf(std::size_t table) {
  for (const ranking::SortPass& pass : ranking::kSortPasses) {
    if (pass.table == table) return pass.countColumn;
  }
  return 0;
}

}  // namespace

std::array<std::array<std::optional<std::size_t>, ranking::kRankedEntries>, 3> matchEntries(
    const ranking::Rankings& rankings, const Snapshot& now) {
  std::array<std::array<std::optional<std::size_t>, ranking::kRankedEntries>, 3> found{};
  std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> byName;
  for (std::size_t t = 0; t < rankings.size(); ++t) {
    for (std::size_t k = 0; k < rankings[t].size(); ++k) {
      byName[rankings[t][k].nameText].emplace_back(t, k);
    }
  }
  std::string line;
  for (std::size_t u = 0; u < now.users.size(); ++u) {
    const SnapshotUser& user = now.users[u];
    // A name without bytes below 32 is its own name text; only a user whose name text is
    // an entry's needs his work line made.
    const bool plain = std::none_of(user.name.begin(), user.name.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (plain && !byName.contains(std::string(user.name.data(), ranking::kNameTextLength))) {
      continue;
    }
    line.clear();
    users::appendWorkLine(line, recordOf(user));
    const ranking::RankEntry named = ranking::cutEntry(line, countColumnOf(0));
    const auto at = byName.find(named.nameText);
    if (at == byName.end()) continue;
    bool taken[3] = {false, false, false};
    for (const auto& [t, k] : at->second) {
      if (taken[t] || found[t][k]) continue;
      if (ranking::cutEntry(line, countColumnOf(t)).countText != rankings[t][k].countText) continue;
      found[t][k] = u;
      taken[t] = true;
    }
  }
  return found;
}

int rankIn(const Snapshot& snapshot, const SnapshotUser& user, std::size_t table) {
  const std::uint64_t key = keyOf(user.counts[table]);
  int ahead = 0;
  for (const SnapshotUser& v : snapshot.users) {
    const std::uint64_t other = keyOf(v.counts[table]);
    if (other > key || (other == key && v.record < user.record)) ++ahead;
  }
  return ahead + 1;
}

Movement movementOf(const ranking::Rankings& rankings, const Snapshot& now,
                    const Snapshot* previous) {
  Movement movement{};
  const auto found = matchEntries(rankings, now);
  for (std::size_t t = 0; t < found.size(); ++t) {
    // The entries' users as they were at the previous snapshot, then one walk through it
    // counting who was ahead of each.
    std::vector<std::pair<std::size_t, const SnapshotUser*>> before;
    for (std::size_t k = 0; k < found[t].size(); ++k) {
      if (!found[t][k]) continue;
      const SnapshotUser& user = now.users[*found[t][k]];
      EntryMovement& entry = movement[t][k];
      entry.matched = true;
      const SnapshotUser* old = previous ? findSameUser(*previous, user) : nullptr;
      entry.gain = old ? gain(user.counts[t], old->counts[t]) : user.counts[t];
      if (old) before.emplace_back(k, old);
    }
    if (before.empty()) continue;
    std::vector<std::uint64_t> keys;
    std::vector<int> ahead(before.size(), 0);
    for (const auto& entry : before) keys.push_back(keyOf(entry.second->counts[t]));
    for (const SnapshotUser& v : previous->users) {
      const std::uint64_t other = keyOf(v.counts[t]);
      for (std::size_t e = 0; e < before.size(); ++e) {
        if (other > keys[e] || (other == keys[e] && v.record < before[e].second->record)) {
          ++ahead[e];
        }
      }
    }
    for (std::size_t e = 0; e < before.size(); ++e) {
      movement[t][before[e].first].previousRank = ahead[e] + 1;
    }
  }
  return movement;
}

PeriodRankings periodRankings(const Snapshot& now, const Snapshot* base) {
  PeriodRankings result;
  if (base) result.since = base->date;
  const std::vector<Counts> gains = gainsSince(now, base);
  std::vector<std::size_t> order(now.users.size());
  for (std::size_t t = 0; t < result.tables.size(); ++t) {
    for (std::size_t u = 0; u < order.size(); ++u) order[u] = u;
    const std::size_t top = std::min<std::size_t>(order.size(), ranking::kRankedEntries);
    // Users are in record order, so the index breaks ties as the record number does.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(top), order.end(),
                      [&](std::size_t a, std::size_t b) {
                        return gains[a][t] != gains[b][t] ? gains[a][t] > gains[b][t] : a < b;
                      });
    for (std::size_t k = 0; k < top; ++k) {
      result.tables[t].push_back({now.users[order[k]], gains[order[k]][t]});
    }
  }
  return result;
}

}  // namespace ranklist::history
