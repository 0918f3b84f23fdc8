/*
 * Generates user records from a seed and an index and checks them as raw bytes: that they repeat
 * exactly, have well-formed fields, follow plausible distributions and keep names unique. Most
 * tests build a whole file with `makeFile` and read it through the small accessors; others call
 * record, fillRange or kindOf directly. Deleted records are all blanks and new users share one
 * name, so tests of ordinary callers leave both out. The shares and spreads are checked against
 * wide limits, while the pinned hash catches a change of any single byte in the default file.
 */
#include "user_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace ranklist::mkusers {
namespace {

// Fields are addressed by 1-based byte positions, as the record layout gives them, so that
// these tests do not share the generator's own offsets.

// Bytes `from` to `to` of a record.
std::string bytes(const Record& r, std::size_t from, std::size_t to) {
  // Both ends are included: bytes 51 to 62 are indices 50 to 61, twelve characters. The iterator
  // range ends one past its last byte, so `to` needs no correction.
  return std::string(r.begin() + static_cast<std::ptrdiff_t>(from - 1),
                     r.begin() + static_cast<std::ptrdiff_t>(to));
}

std::string name(const Record& r) { return bytes(r, 1, 31); }

// The 16-bit signed little-endian number at bytes `at` and `at` + 1.
int int16At(const Record& r, std::size_t at) {
  // The low byte comes first. Two blanks, 0x20 0x20, read as 0x2020 or 8224, which is why deleted
  // records must be skipped before counts are compared. The last cast makes values from 0x8000 up
  // negative.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(r[at - 1] | r[at] << 8));
}
// The three count readers share one signature so that a test can loop over them as function
// pointers.
int calls(const Record& r) { return int16At(r, 49); }
int downloads(const Record& r) { return int16At(r, 123); }
int uploads(const Record& r) { return int16At(r, 125); }

std::string padded(std::string text, std::size_t width) {
  // Blanks fill up a short text, but one longer than `width` would be cut.
  text.resize(width, ' ');
  return text;
}

std::vector<Record> makeFile(std::uint64_t seed, std::size_t count) {
  std::vector<Record> records(count);
  const UserGenerator generator(seed);
  for (std::size_t i = 0; i < count; ++i) records[i] = generator.record(i);
  return records;
}

bool isDeleted(const Record& r) { return bytes(r, 1, 128) == std::string(128, ' '); }
bool isNewUser(const Record& r) { return name(r) == padded("NEW USER", 31); }

TEST(UserGenerator, SameSeedGivesSameBytesAndOtherSeedsDiffer) {
  // The last seed is the largest 64-bit value, so `seed + 1` wraps round to 0, which is still a
  // different seed.
  for (const std::uint64_t seed : {0ull, 1ull, 42ull, 18446744073709551615ull}) {
    const std::vector<Record> file = makeFile(seed, 2000);
    EXPECT_EQ(file, makeFile(seed, 2000)) << seed;
    const std::vector<Record> other = makeFile(seed + 1, 2000);
    std::size_t sameNames = 0;
    // Record 0 is the sysop under any seed and is left out. Deleted and new-user records can still
    // agree by chance, so up to 99 equal names are allowed.
    for (std::size_t i = 1; i < file.size(); ++i) sameNames += name(file[i]) == name(other[i]);
    EXPECT_LT(sameNames, 100u) << seed;
  }
}

TEST(UserGenerator, RecordDependsOnSeedAndIndexAlone) {
  const UserGenerator generator(7);
  std::vector<std::uint8_t> whole(1000 * kRecordSize);
  generator.fillRange(0, whole);
  // Pieces of odd sizes from odd starts, as a writer with any buffer size would ask for them.
  std::vector<std::uint8_t> pieces(whole.size());
  // 27 pieces of 37 records reach 999, so the last piece is a single record. fillRange is given no
  // count; the length of the span tells it how many records to make.
  for (std::size_t first = 0; first < 1000; first += 37) {
    const std::size_t count = std::min<std::size_t>(37, 1000 - first);
    generator.fillRange(first, std::span(pieces).subspan(first * kRecordSize, count * kRecordSize));
  }
  EXPECT_EQ(whole, pieces);
  const Record last = generator.record(999);
  EXPECT_TRUE(std::equal(last.begin(), last.end(), whole.end() - kRecordSize));
}

// The same seed must give the same bytes with every compiler and library. Change this value
// only together with a deliberate change of the generator.
TEST(UserGenerator, DefaultFileIsPinned) {
  // FNV-1a folds a byte in before multiplying, and unsigned overflow keeps the product within 64
  // bits on any platform.
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the default 500 records
  for (const Record& r : makeFile(kDefaultSeed, 500)) {
    for (const std::uint8_t byte : r) hash = (hash ^ byte) * 1099511628211ull;
  }
  EXPECT_EQ(hash, 5233238789522660562ull);
}

TEST(UserGenerator, SysopIsRecordOneWithTheMostCallsAndHighCounts) {
  const std::vector<Record> file = makeFile(3, 10000);
  const Record& sysop = file[0];
  EXPECT_EQ(name(sysop), padded("Sysop", 31));
  std::size_t moreDownloads = 0;
  std::size_t moreUploads = 0;
  for (std::size_t i = 1; i < file.size(); ++i) {
    if (isDeleted(file[i])) continue;  // blanks read as counts of 8224
    ASSERT_NE(name(file[i]).substr(0, 5), "Sysop") << i;
    // The sysop's lead in calls is strict. For downloads and uploads it is only a high place: up
    // to 99 of the other records may equal or pass him.
    ASSERT_GT(calls(sysop), calls(file[i])) << i;
    moreDownloads += downloads(file[i]) >= downloads(sysop);
    moreUploads += uploads(file[i]) >= uploads(sysop);
  }
  EXPECT_LT(moreDownloads, 100u);
  EXPECT_LT(moreUploads, 100u);
}

TEST(UserGenerator, AboutOnePercentNewUsersAndDeletedRecords) {
  for (const std::size_t count : {500u, 10000u}) {
    const std::vector<Record> file = makeFile(kDefaultSeed, count);
    const auto newUsers = std::count_if(file.begin(), file.end(), isNewUser);
    const auto deleted = std::count_if(file.begin(), file.end(), isDeleted);
    // Multiplying avoids fractions: the share must lie between 1/200 and 1/50. That means 3 to 10
    // records of 500, and 50 to 200 of 10000.
    EXPECT_GE(newUsers * 200, static_cast<long>(count)) << count;
    EXPECT_LE(newUsers * 50, static_cast<long>(count)) << count;
    EXPECT_GE(deleted * 200, static_cast<long>(count)) << count;
    EXPECT_LE(deleted * 50, static_cast<long>(count)) << count;
  }
}

TEST(UserGenerator, LiveRecordsHaveWellFormedFields) {
  // regex_match has to cover the whole field, so the patterns for padded fields end in ` *` to
  // take in the trailing blanks.
  const std::regex userName(R"([A-Z][a-z]+ ([A-Z]\. )?[A-Z][A-Za-z]+ *)");
  const std::regex phone(R"([0-9]{3}-555-01[0-9]{2})");
  const std::regex town(R"([A-Z][A-Za-z ]+, [A-Z]{2} *)");
  const std::regex date(R"([0-9]{2}-[0-9]{2}-9[0-9])");
  std::set<std::string> names;
  const std::vector<Record> file = makeFile(11, 10000);
  for (std::size_t i = 0; i < file.size(); ++i) {
    const Record& r = file[i];
    if (isDeleted(r)) continue;
    // Every byte outside the binary numbers (calls, security level, downloads, uploads) is
    // printable, so no control byte reaches a work line or a screen.
    for (std::size_t at = 1; at <= kRecordSize; ++at) {
      const bool binary =
          at == 49 || at == 50 || at == 100 || at == 101 || (at >= 123 && at <= 126);
      if (!binary) {
        ASSERT_TRUE(r[at - 1] >= 32 && r[at - 1] < 127) << i << " byte " << at;
      }
    }
    ASSERT_TRUE(std::regex_match(bytes(r, 51, 62), phone)) << i << bytes(r, 51, 62);
    ASSERT_TRUE(std::regex_match(bytes(r, 63, 86), town)) << i << bytes(r, 63, 86);
    ASSERT_TRUE(std::regex_match(bytes(r, 87, 94), date)) << i << bytes(r, 87, 94);
    ASSERT_TRUE(std::regex_match(bytes(r, 102, 109), date)) << i << bytes(r, 102, 109);
    for (const int count : {calls(r), downloads(r), uploads(r)}) {
      // The counts are read as signed, so one that ran past 32767 would show up here as negative.
      ASSERT_TRUE(count >= 0 && count <= 32767) << i;
    }
    // The sysop's name is a single word and "NEW USER" repeats, so neither fits the name pattern
    // or the uniqueness check.
    if (i == 0 || isNewUser(r)) continue;
    ASSERT_TRUE(std::regex_match(name(r), userName)) << i << name(r);
    // Index 30 is byte 31, the field's last. A blank there means the name takes at most 30 bytes
    // and was not cut off by the field's end.
    ASSERT_EQ(name(r)[30], ' ') << i;
    ASSERT_TRUE(names.insert(name(r)).second) << i << " repeats " << name(r);
  }
}

TEST(UserGenerator, CountsAreSkewedAndUploadsFewerThanDownloads) {
  std::vector<int> callCounts;
  long totalDownloads = 0;
  long totalUploads = 0;
  long withoutUploads = 0;
  for (const Record& r : makeFile(5, 10000)) {
    // The sysop has the most calls by design and could satisfy the check of the greatest count
    // alone, so he is left out.
    if (isDeleted(r) || isNewUser(r) || name(r) == padded("Sysop", 31)) continue;
    callCounts.push_back(calls(r));
    totalDownloads += downloads(r);
    totalUploads += uploads(r);
    withoutUploads += uploads(r) == 0;
  }
  std::sort(callCounts.begin(), callCounts.end());
  EXPECT_GE(callCounts.front(), 1);
  // In the sorted list the middle element is the median: half the callers stay at 200 calls or
  // fewer while the greatest passes 1200.
  EXPECT_LE(callCounts[callCounts.size() / 2], 200);
  EXPECT_GT(callCounts.back(), 1200);
  EXPECT_LT(totalUploads * 4, totalDownloads);
  EXPECT_GT(withoutUploads * 4, static_cast<long>(callCounts.size()));
}

TEST(UserGenerator, NamesStayUniqueAndFitInLargeFiles) {
  const UserGenerator generator(kDefaultSeed);
  std::unordered_set<std::string> names;
  for (std::uint64_t i = 0; i < 200000; ++i) {
    const Record r = generator.record(i);
    // kindOf tells ordinary users from the rest by index, with no need to look at the record's
    // bytes.
    if (generator.kindOf(i) != RecordKind::kUser) continue;
    ASSERT_TRUE(names.insert(name(r)).second) << i << " repeats " << name(r);
  }
  // Near the largest count mkusers accepts, names carry a number and still fit.
  const std::regex numbered(R"([A-Z][a-z]+ [A-Z]\. [A-Z][A-Za-z]+ [1-9][0-9]* *)");
  // The last thousand indices below 50 million are checked for form only: first name, initial,
  // surname and a number without leading zeros, all within 30 bytes.
  for (std::uint64_t i = 49'999'000; i < 50'000'000; ++i) {
    if (generator.kindOf(i) != RecordKind::kUser) continue;
    const Record r = generator.record(i);
    ASSERT_TRUE(std::regex_match(name(r), numbered)) << i << name(r);
    ASSERT_EQ(name(r)[30], ' ') << i;
  }
}

TEST(UserGenerator, DaysLaterOnlyCountsMoveForwardDayByDay) {
  // The second argument is the number of days gone by; zero must give the same board as leaving it
  // out. `again` repeats day 7 to show that later days are as reproducible as the first.
  const UserGenerator board(5), same(5, 0), day6(5, 6), day7(5, 7), again(5, 7);
  int called = 0, users = 0;
  for (std::size_t i = 0; i < 3000; ++i) {
    const Record first = board.record(i), d6 = day6.record(i), d7 = day7.record(i);
    ASSERT_EQ(same.record(i), first);
    ASSERT_EQ(again.record(i), d7);
    // Every byte but the three counts is the board's own.
    for (std::size_t at = 1; at <= 128; ++at) {
      if (at == 49 || at == 50 || (at >= 123 && at <= 126)) continue;
      ASSERT_EQ(d7[at - 1], first[at - 1]) << i << " byte " << at;
    }
    // Counts may stand still or rise from the first day to day 6 and on to day 7, but never fall
    // or pass the largest signed 16-bit value.
    for (int (*count)(const Record&) : {calls, downloads, uploads}) {
      EXPECT_LE(count(first), count(d6)) << i;
      EXPECT_LE(count(d6), count(d7)) << i;
      EXPECT_LE(count(d7), 32767) << i;
    }
    if (board.kindOf(i) == RecordKind::kUser) {
      ++users;
      // A rise in calls between day 6 and day 7 means the user called on that one day. Users who
      // did not call still count in `users`, the base of the share.
      called += calls(d7) > calls(d6);
    }
  }
  // About a third of the callers call on a given day.
  EXPECT_GT(called * 100, users * 25);
  EXPECT_LT(called * 100, users * 45);
}

}  // namespace
}  // namespace ranklist::mkusers
