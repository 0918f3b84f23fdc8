/*
 * Writes histories with HistoryWriter, reads them back with readHistory, and drives updateHistory
 * as nightly runs would, feeding each result into the next call. `encode` turns snapshots into
 * file bytes and `readAll` turns bytes back into snapshots plus a problem text, empty when the
 * read succeeded. The refusal tests patch bytes of a good file and, where a check behind the
 * checksum is the target, recompute that checksum with the CRC written here. The update tests
 * check which earlier snapshots serve as bases and which nights stay in the file.
 */
#include "history/history_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_format.h"
#include "snapshot_user.h"

namespace ranklist::history {
namespace {

SnapshotUser user(std::uint32_t record, const std::string& name, Counts counts) {
  return testing::snapshotUser(record, name, counts);
}

Snapshot snapshot(platform::Date date, std::vector<SnapshotUser> users) {
  return Snapshot{date, std::move(users)};
}

// CRC-32 (reflected, polynomial 0xEDB88320) bit by bit.
std::uint32_t crc32(const std::string& bytes) {
  // Starting from all ones and complementing at the end is the usual CRC-32: "123456789" gives
  // 0xCBF43926 and no bytes give 0. `b` is unsigned because a negative char would spread its sign
  // bits over the whole register.
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
  }
  return ~crc;
}

std::vector<Snapshot> readAll(const std::string& bytes, std::string& problem) {
  std::vector<Snapshot> read;
  // `problem` is overwritten by each read, so one string can serve many calls without a stale text
  // staying behind.
  problem = readHistory(bytes, [&](std::size_t, const Snapshot& s) { read.push_back(s); });
  return read;
}

void expectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_TRUE(sameDate(a.date, b.date));
  // A differing size leaves only this helper, before the loop could index past the end of
  // `b.users`; the calling test goes on.
  ASSERT_EQ(a.users.size(), b.users.size());
  for (std::size_t k = 0; k < a.users.size(); ++k) {
    EXPECT_TRUE(sameUser(a.users[k], b.users[k])) << k;
    EXPECT_EQ(a.users[k].counts, b.users[k].counts) << k;
  }
}

// Three nights: a count past 32767, a name ending in its own blank, a record far on
// (a varint of several bytes), a renamed record, a user gone, one added, one unchanged.
std::vector<Snapshot> threeNights() {
  // Users stand in ascending record order and the nights in ascending date order. 1 January has no
  // snapshot, so the dates also skip a day across the year's end.
  return {snapshot({2026, 12, 30}, {user(0, "ANN", {1, 2, 3}), user(5, "BOB ", {40000, 0, 65535}),
                                    user(300000, "CY", {7, 7, 7})}),
          snapshot({2026, 12, 31}, {user(0, "ANN", {1, 2, 3}), user(5, "ROB", {40000, 0, 65535}),
                                    user(6, "DEE", {0, 0, 0}), user(300000, "CY", {8, 7, 7})}),
          snapshot({2027, 1, 2}, {user(5, "ROB", {1, 0, 0}), user(300000, "CY", {8, 7, 7})})};
}

std::string encode(const std::vector<Snapshot>& snapshots) {
  HistoryWriter writer;
  // The order of the appends matters, since a snapshot is written against the one appended before
  // it.
  for (const Snapshot& s : snapshots) writer.append(s);
  return writer.finish();
}

TEST(HistoryFile, SnapshotsComeBackAsWrittenEachAgainstTheOneBefore) {
  const std::vector<Snapshot> written = threeNights();
  std::string problem;
  const std::vector<Snapshot> read = readAll(encode(written), problem);
  EXPECT_EQ(problem, "");
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t k = 0; k < read.size(); ++k) expectSame(read[k], written[k]);
}

TEST(HistoryFile, AnUnchangedUserCostsTwoBytes) {
  Snapshot night = snapshot({2027, 1, 1}, {});
  for (std::uint32_t r = 0; r < 1000; ++r) night.users.push_back(user(r, "SOME CALLER", {9, 9, 9}));
  Snapshot next = night;
  next.date = {2027, 1, 2};
  // Taking off the size of the one-night file removes the file header and the first night's full
  // cost. What remains is the second night alone: its header and 2000 bytes for 1000 users.
  const std::size_t one = encode({night}).size();
  EXPECT_EQ(encode({night, next}).size(), one + kSnapshotHeaderBytes + 2 * 1000);
}

TEST(HistoryFile, EveryCutAndEveryChangedByteIsRefused) {
  const std::string good = encode(threeNights());
  std::string problem;
  // Length 0 and cuts falling exactly between two snapshots are included, so no prefix may pass
  // for a shorter valid history.
  for (std::size_t length = 0; length < good.size(); ++length) {
    readAll(good.substr(0, length), problem);
    EXPECT_NE(problem, "") << "cut to " << length;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x10);
    // Even when the changed byte lies in the third snapshot, the two good ones before it must not
    // reach the callback, so the reader has to check the whole file before handing anything over.
    const std::vector<Snapshot> read = readAll(bad, problem);
    EXPECT_NE(problem, "") << "byte " << at;
    EXPECT_TRUE(read.empty()) << "byte " << at;  // nothing handed from a damaged file
  }
  readAll(good + "x", problem);
  EXPECT_EQ(problem, "it holds bytes after its last snapshot");
}

TEST(HistoryFile, RefusalsSayWhatIsWrong) {
  const std::string good = encode(threeNights());
  // A newer version, its header's checksum made right again: refused for its version.
  std::string newer = good;
  // The version follows the eight letters RANKHIST at offset 8. The first read still fails on the
  // checksum, which shows that it is checked before the version.
  newer[8] = 2;
  std::string problem;
  readAll(newer, problem);
  EXPECT_EQ(problem, "the checksum of its header does not match");
  const std::uint32_t sum = crc32(newer.substr(0, kFileHeaderCrcOffset));
  // The checksum is stored lowest byte first: 0x11223344 becomes 44 33 22 11.
  for (int k = 0; k < 4; ++k) newer[kFileHeaderCrcOffset + k] = static_cast<char>(sum >> (8 * k));
  readAll(newer, problem);
  EXPECT_EQ(problem, "it is of version 2, and this ranklist reads 1 (a newer ranklist wrote it)");
  // A user count no body could hold, its checksum made right: refused, never reserved for.
  std::string counted = good;
  const std::size_t first = kFileHeaderBytes;
  counted[first + 7] = '\x7f';
  // The sum runs over the header bytes before the checksum field and then the body, leaving the
  // field itself out. The body's length is read from header bytes 8 and 9, low byte first, which
  // is enough for a body under 65536 bytes.
  const std::uint32_t snapshotSum =
      crc32(counted.substr(first, kSnapshotCrcOffset) +
            counted.substr(first + kSnapshotHeaderBytes,
                           static_cast<unsigned char>(counted[first + 8]) |
                               static_cast<unsigned char>(counted[first + 9]) << 8));
  for (int k = 0; k < 4; ++k) {
    counted[first + kSnapshotCrcOffset + k] = static_cast<char>(snapshotSum >> (8 * k));
  }
  readAll(counted, problem);
  EXPECT_EQ(problem, "the user count of snapshot 1 is more than its body holds");
  // RANKLIST and RANKHIST differ only in their fifth letter, so a comparison of the first four
  // would let this text through.
  readAll("RANKLIST.CFG says hello", problem);
  EXPECT_EQ(problem, "it is not a history file of ranklist (its first bytes are not RANKHIST)");
  readAll(good.substr(0, 30), problem);
  EXPECT_EQ(problem, "it is cut short in snapshot 1");
  std::string flipped = good;
  // The first byte of the body changes while both headers stay intact, so only the snapshot's own
  // checksum can notice.
  flipped[kFileHeaderBytes + kSnapshotHeaderBytes] ^= 1;
  readAll(flipped, problem);
  EXPECT_EQ(problem, "the checksum of snapshot 1 does not match");
}

TEST(HistoryUpdate, ASecondRunTheSameDayReplacesThatDaysSnapshot) {
  const Snapshot first = snapshot({2027, 1, 2}, {user(0, "ANN", {1, 0, 0})});
  const Snapshot second = snapshot({2027, 1, 2}, {user(0, "ANN", {2, 0, 0})});
  HistoryUpdate one = updateHistory(encode({threeNights()[0]}), first, 7);
  ASSERT_EQ(one.problem, "");
  // The second run works on the first run's output. Appending instead of replacing would leave
  // three snapshots, not two.
  HistoryUpdate two = updateHistory(one.bytes, second, 7);
  ASSERT_EQ(two.problem, "");
  std::string problem;
  const std::vector<Snapshot> read = readAll(two.bytes, problem);
  ASSERT_EQ(read.size(), 2u);
  expectSame(read[0], threeNights()[0]);
  expectSame(read[1], second);
  // The previous snapshot is still the one before today, not this morning's.
  ASSERT_TRUE(two.previous);
  EXPECT_TRUE(sameDate(two.previous->date, {2026, 12, 30}));
}

TEST(HistoryUpdate, BasesAreTheNewestBeforeTodayAndTheNewestAtLeastThePeriodOld) {
  std::string bytes;
  for (int day = 1; day <= 20; ++day) {
    bytes = updateHistory(bytes, snapshot({2027, 1, day}, {user(0, "ANN", {Counts{}})}), 1).bytes;
  }
  // Today is 21 January. Seven days back gives the 14th; no snapshot is 300 days old, so the
  // oldest, the 1st, stands in.
  struct Case {
    int periodDays;
    platform::Date periodBase;
  } cases[] = {{1, {2027, 1, 20}}, {7, {2027, 1, 14}}, {20, {2027, 1, 1}}, {300, {2027, 1, 1}}};
  for (const Case& c : cases) {
    // `bytes` is not replaced here, so each case starts from the same twenty nights.
    const HistoryUpdate update =
        updateHistory(bytes, snapshot({2027, 1, 21}, {user(0, "ANN", {5, 0, 0})}), c.periodDays);
    ASSERT_TRUE(update.previous && update.periodBase);
    EXPECT_TRUE(sameDate(update.previous->date, {2027, 1, 20}));
    EXPECT_TRUE(sameDate(update.periodBase->date, c.periodBase)) << c.periodDays;
  }
  const HistoryUpdate first = updateHistory("", snapshot({2027, 1, 21}, {}), 7);
  EXPECT_EQ(first.problem, "");
  EXPECT_FALSE(first.previous || first.periodBase);
  // An unreadable history gives no bytes back, rather than a new history holding only today's
  // snapshot.
  EXPECT_EQ(updateHistory("not ours", snapshot({2027, 1, 21}, {}), 7).bytes, "");
}

TEST(HistoryUpdate, KeepsTheLast62DaysAndTheFirstOfEachMonthFor25Months) {
  // Nightly runs for 800 days, then what is left against the rule restated by date.
  std::string bytes;
  const platform::Date last{2027, 3, 10};
  std::vector<platform::Date> nights;
  for (int back = 799; back >= 0; --back) nights.push_back(daysBefore(last, back));
  for (const platform::Date night : nights) {
    // Each run gets what the last one kept, so a night dropped too early is lost for good and
    // would show in the final list.
    const HistoryUpdate update =
        updateHistory(bytes, snapshot(night, {user(0, "ANN", {Counts{}})}), std::nullopt);
    ASSERT_EQ(update.problem, "");
    bytes = update.bytes;
  }
  std::vector<platform::Date> expected;
  for (const platform::Date night : nights) {
    const long age = dayNumber(last) - dayNumber(night);
    const int monthsAgo = (last.year - night.year) * 12 + last.month - night.month;
    // Ages 0 to 61 are the 62 days from 8 January to 10 March 2027. The oldest first of a month
    // kept is 1 March 2025, 24 months ago; those of January and February 2025 were written too and
    // must be gone.
    if (age <= 61 || (night.day == 1 && monthsAgo <= 24)) expected.push_back(night);
  }
  std::string problem;
  const std::vector<platform::Date> kept = snapshotDates(bytes, problem);
  ASSERT_EQ(problem, "");
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_TRUE(sameDate(kept[k], expected[k])) << k;
}

}  // namespace
}  // namespace ranklist::history
