/*
 * Compares tonight's ranking tables and snapshot with an earlier snapshot, checking each entry's
 * former rank and gain, and then the ranking by gain over a period. `rankingsOf` builds the tables
 * a sorter would return, and `kThen` and `kNow` are the two nights that movementOf and
 * periodRankings share. Because `user` sets the three counts in the ratio 1:2:3, one expected list
 * serves the three tables, its gains multiplied by the table's number.
 */
#include "history/movement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot_user.h"
#include "work_line_oracle.h"

namespace ranklist::history {
namespace {

using ranklist::testing::rightJustified;

// The third count fits 16 bits only up to 21845 calls and wraps beyond that. The byte order test
// uses larger values and therefore looks at kCalls alone.
SnapshotUser user(std::uint32_t record, const std::string& name, std::uint16_t calls) {
  return testing::snapshotUser(
      record, name,
      {calls, static_cast<std::uint16_t>(2 * calls), static_cast<std::uint16_t>(3 * calls)});
}

// Each table lists `order`'s users with the count of that table, as the sorter gives
// them back; the rest of the twenty are lines of a sorter's own.
ranking::Rankings rankingsOf(const std::vector<SnapshotUser>& order) {
  ranking::Rankings rankings;
  for (std::size_t t = 0; t < 3; ++t) {
    for (std::size_t k = 0; k < ranking::kRankedEntries; ++k) {
      if (k < order.size()) {
        // An entry carries just the first 20 bytes of the name and a five-character count, no
        // record number, so movementOf has to find the user again from these texts.
        std::string name(order[k].name.data(), 20);
        rankings[t][k] = {name, rightJustified(order[k].counts[t], 5)};
      } else {
        rankings[t][k] = {"SORTER'S OWN LINE", "    0"};
      }
    }
  }
  return rankings;
}

const Snapshot kThen{
    {2027, 1, 1}, {user(0, "ANN", 10), user(1, "BOB", 20), user(2, "CY", 5), user(4, "TWIN", 1)}};
// Records 4 and 5 share both name and count, so their entries read the same. Only record 4 was
// there before.
const Snapshot kNow{{2027, 1, 2},
                    {user(0, "ANN", 30), user(1, "BOB", 20), user(2, "CY", 5), user(3, "DEE", 25),
                     user(4, "TWIN", 3), user(5, "TWIN", 3)}};

TEST(Movement, EachEntryHasItsRankAtThePreviousSnapshotAndItsGainSince) {
  const std::vector<SnapshotUser> tonight = {kNow.users[0], kNow.users[3], kNow.users[1],
                                             kNow.users[2], kNow.users[4], kNow.users[5]};
  const Movement movement = movementOf(rankingsOf(tonight), kNow, &kThen);
  // By calls the earlier order was BOB 20, ANN 10, CY 5, TWIN 1, hence ranks 2, 1, 3 and 4 in
  // tonight's order. DEE and record 5 are new and have none. The first TWIN entry goes to record 4
  // and the second to record 5.
  const std::optional<int> previousRank[] = {2, std::nullopt, 1, 3, 4, std::nullopt};
  const int gainOfCalls[] = {20, 25, 0, 0, 2, 3};
  for (std::size_t t = 0; t < 3; ++t) {
    for (std::size_t k = 0; k < tonight.size(); ++k) {
      const EntryMovement& entry = movement[t][k];
      EXPECT_TRUE(entry.matched) << t << " " << k;
      EXPECT_EQ(entry.previousRank, previousRank[k]) << t << " " << k;
      EXPECT_EQ(entry.gain, gainOfCalls[k] * static_cast<int>(t + 1)) << t << " " << k;
    }
    // The seventh row is the sorter's filler and must match no user.
    EXPECT_FALSE(movement[t][tonight.size()].matched);
  }
  // Without a previous snapshot every entry is new and gains all.
  const Movement first = movementOf(rankingsOf(tonight), kNow, nullptr);
  EXPECT_FALSE(first[0][0].previousRank);
  EXPECT_EQ(first[2][0].gain, 90);
}

TEST(Movement, RanksFollowTheSortersByteOrderOfCountTexts) {
  // 40000 is stored as -25536: its text "25536" (the minus sign cut) ranks below 30000's
  // "30000", and a count of -1 ("   -1") ranks above 5 ("    5") since '-' comes after ' '.
  const Snapshot then{
      {2027, 1, 1},
      {user(0, "A", 30000), user(1, "B", 40000), user(2, "C", 65535), user(3, "D", 5)}};
  // By number 65535 would lead, but the texts compare as "30000", "25536", "   -1", "    5", since
  // a blank sorts before a digit.
  EXPECT_EQ(rankIn(then, then.users[0], kCalls), 1);
  EXPECT_EQ(rankIn(then, then.users[1], kCalls), 2);
  EXPECT_EQ(rankIn(then, then.users[2], kCalls), 3);
  EXPECT_EQ(rankIn(then, then.users[3], kCalls), 4);
}

TEST(PeriodRankings, GreatestGainsFirstEqualGainsInRecordOrder) {
  const PeriodRankings period = periodRankings(kNow, &kThen);
  ASSERT_TRUE(period.since);
  EXPECT_TRUE(sameDate(*period.since, kThen.date));
  // New users gain their whole count: DEE 25 and record 5 its 3, ahead of record 4, which went
  // from 1 to 3. BOB and CY both gained 0, so record 1 comes before record 2.
  const std::uint32_t records[] = {3, 0, 5, 4, 1, 2};
  const int gains[] = {25, 20, 3, 2, 0, 0};
  for (std::size_t t = 0; t < 3; ++t) {
    ASSERT_EQ(period.tables[t].size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(period.tables[t][k].user.record, records[k]) << t << " " << k;
      EXPECT_EQ(period.tables[t][k].gain, gains[k] * static_cast<int>(t + 1)) << t << " " << k;
    }
  }
  EXPECT_FALSE(periodRankings(kNow, nullptr).since);
  // With nothing to compare against, gains equal the counts, and ANN leads with 30.
  EXPECT_EQ(periodRankings(kNow, nullptr).tables[0][0].user.record, 0u);
}

}  // namespace
}  // namespace ranklist::history
