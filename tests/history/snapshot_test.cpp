/*
 * Checks the arithmetic beneath the history: the gain of one count, the gains of a whole snapshot
 * since an earlier one, and the day numbers used to measure how far apart dates lie. gainsSince
 * depends on matching users first and applying the rule of a fallen count second, so its test
 * mixes both cases.
 */
#include "history/snapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "snapshot_user.h"

namespace ranklist::history {
namespace {

SnapshotUser user(std::uint32_t record, const std::string& name, Counts counts) {
  return testing::snapshotUser(record, name, counts);
}

// A plain 16-bit subtraction would turn 3 after 10 into 65529. A count that fell is taken as
// restarted from zero, so the gain is the 3 made since.
TEST(Gain, IsTheUnsignedDifferenceOrTheNewValueWhereTheCountFell) {
  struct Case {
    std::uint16_t now, then, gain;
  } cases[] = {{10, 3, 7},
               {3, 3, 0},
               {3, 10, 3} /* reset */,
               {40000, 32000, 8000} /* past 32767 */,
               {65535, 0, 65535},
               {5, 65000, 5} /* fell from "negative" high values */};
  for (const Case& c : cases) EXPECT_EQ(gain(c.now, c.then), c.gain) << c.now << " " << c.then;
}

TEST(GainsSince, AUserIsTheSameOnlyByRecordNumberAndName) {
  const Snapshot then{
      {2027, 1, 1},
      {user(1, "ANN", {5, 5, 5}), user(2, "BOB", {5, 5, 5}), user(4, "DEE", {9, 0, 0})}};
  const Snapshot now{{2027, 1, 2},
                     {user(1, "ANN", {8, 5, 6}),      // same user
                      user(2, "NEW BOB", {6, 1, 1}),  // record reused: a new user
                      user(3, "DEE", {10, 0, 0}),     // same name, another record: new
                      user(4, "DEE", {2, 0, 0})}};    // the sysop reset his calls
  const std::vector<Counts> gains = gainsSince(now, &then);
  ASSERT_EQ(gains.size(), 4u);
  // Gains stand in the order of `now.users`. Matched by name alone, record 3 would gain 1 instead
  // of 10; matched by number alone, record 2 would gain {1, 1, 1}.
  EXPECT_EQ(gains[0], (Counts{3, 0, 1}));
  EXPECT_EQ(gains[1], (Counts{6, 1, 1}));
  EXPECT_EQ(gains[2], (Counts{10, 0, 0}));
  EXPECT_EQ(gains[3], (Counts{2, 0, 0}));
  EXPECT_EQ(gainsSince(now, nullptr)[0], (Counts{8, 5, 6}));
}

TEST(Dates, DayNumbersCountDaysAcrossMonthsYearsAndLeapDays) {
  EXPECT_EQ(dayNumber({1970, 1, 1}), 0);
  // 2024 has a 29 February between the two dates; 2100, a century year not divisible by 400, has
  // none.
  EXPECT_EQ(dayNumber({2024, 3, 1}) - dayNumber({2024, 2, 28}), 2);
  EXPECT_EQ(dayNumber({2100, 3, 1}) - dayNumber({2100, 2, 28}), 1);
  EXPECT_EQ(dayNumber({2027, 1, 1}) - dayNumber({2026, 12, 31}), 1);
  // Steps of a week reach back into 2021, across the leap day of 2024. This proves only that
  // daysBefore undoes dayNumber, so the fixed date after the loop pins the calendar itself.
  for (long back = 0; back < 2000; back += 7) {
    const platform::Date d = daysBefore({2027, 1, 3}, static_cast<int>(back));
    EXPECT_EQ(dayNumber({2027, 1, 3}) - dayNumber(d), back);
  }
  EXPECT_TRUE(sameDate(daysBefore({2024, 3, 1}, 1), {2024, 2, 29}));
}

}  // namespace
}  // namespace ranklist::history
