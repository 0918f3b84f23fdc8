/*
 * Builds snapshot users from user records, does the calendar arithmetic on dates and compares two
 * snapshots user by user. Both ways of finding a user again, the binary search and the
 * side-by-side walk, rely on users being in ascending record order. Dates are compared and shifted
 * through a day number, so month lengths and leap years are dealt with in two functions only.
 */
#include "history/snapshot.h"

#include <algorithm>

namespace ranklist::history {

bool sameUser(const SnapshotUser& a, const SnapshotUser& b) {
  return a.record == b.record && a.name == b.name;
}

SnapshotUser snapshotUserOf(std::uint64_t index, const users::UserRecord& record) {
  SnapshotUser user;
  user.record = static_cast<std::uint32_t>(index);
  const std::string_view name = record.userName();
  // The copy runs for the length of the name, which must not exceed the array's kNameBytes.
  std::copy(name.begin(), name.end(), user.name.begin());
  // The casts keep the low 16 bits, so a count read as -32768 is stored as 32768.
  user.counts = {static_cast<std::uint16_t>(record.callCount()),
                 static_cast<std::uint16_t>(record.uploadCount()),
                 static_cast<std::uint16_t>(record.downloadCount())};
  return user;
}

long dayNumber(platform::Date date) {
  // Days from civil date, with March as the first month of the year so that the
  // leap day falls last.
  const long y = date.year - (date.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so years below 0 are shifted to round down: -1 gives era -1,
  // not 0.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  const long monthFromMarch = (date.month + 9) % 12;
  // Gives the days before each month counted from March: 0 for March, 31 for April, 61 for May.
  const long dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Undoes dayNumber's steps after subtracting the days: one day before 2000-03-01 comes out as
// 2000-02-29.
platform::Date daysBefore(platform::Date date, int days) {
  const long z = dayNumber(date) - days + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long dayOfEra = z - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long monthFromMarch = (5 * dayOfYear + 2) / 153;
  platform::Date result;
  result.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  result.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  result.year = static_cast<int>(yearOfEra + era * 400 + (result.month <= 2 ? 1 : 0));
  return result;
}

bool earlier(platform::Date a, platform::Date b) { return dayNumber(a) < dayNumber(b); }

bool sameDate(platform::Date a, platform::Date b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// From 30000 to 40000 is 10000; from 60000 to 5 is 5.
std::uint16_t gain(std::uint16_t now, std::uint16_t then) {
  return now >= then ? static_cast<std::uint16_t>(now - then) : now;
}

const SnapshotUser* findSameUser(const Snapshot& snapshot, const SnapshotUser& user) {
  const auto at = std::lower_bound(
      snapshot.users.begin(), snapshot.users.end(), user.record,
      [](const SnapshotUser& u, std::uint32_t record) { return u.record < record; });
  if (at == snapshot.users.end() || !sameUser(*at, user)) return nullptr;
  return &*at;
}

std::vector<Counts> gainsSince(const Snapshot& now, const Snapshot* then) {
  std::vector<Counts> gains;
  gains.reserve(now.users.size());
  std::size_t j = 0;  // both in record order: one walk through `then`
  for (const SnapshotUser& user : now.users) {
    const SnapshotUser* before = nullptr;
    if (then) {
      while (j < then->users.size() && then->users[j].record < user.record) ++j;
      // A reused record number has another name, so `before` stays null and the full counts stand
      // as the gain.
      if (j < then->users.size() && sameUser(then->users[j], user)) before = &then->users[j];
    }
    Counts g = user.counts;
    if (before) {
      for (std::size_t c = 0; c < g.size(); ++c) g[c] = gain(user.counts[c], before->counts[c]);
    }
    gains.push_back(g);
  }
  return gains;
}

}  // namespace ranklist::history
