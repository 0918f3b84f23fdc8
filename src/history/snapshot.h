#pragma once
// A snapshot: the qualifying users of one night, each as the record number,
// the 31 name bytes and the three counts as stored (16 bits each, so a count
// above 32767 is the number it is). Users are in record order.
//
// A user is the same user in two snapshots when both the record number and
// the name are the same: a record reused by a new caller is a new user.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "users/user_record.h"

namespace ranklist::history {

// The counts of a snapshot user, in the order of the bulletin's tables.
inline constexpr std::size_t kCalls = 0;
inline constexpr std::size_t kUploads = 1;
inline constexpr std::size_t kDownloads = 2;
using Counts = std::array<std::uint16_t, 3>;

struct SnapshotUser {
  std::uint32_t record = 0;  // from 0
  std::array<char, users::kNameBytes> name{};
  Counts counts{};

  std::string_view nameView() const { return {name.data(), name.size()}; }
};

struct Snapshot {
  platform::Date date;
  std::vector<SnapshotUser> users;  // record order
};

bool sameUser(const SnapshotUser& a, const SnapshotUser& b);

// The snapshot user of record `index` (from 0) of the user file.
SnapshotUser snapshotUserOf(std::uint64_t index, const users::UserRecord& record);

// The day number of `date` (days since 1970-01-01, proleptic Gregorian), so
// that two dates' difference is the days between them.
long dayNumber(platform::Date date);

// The date `days` days before `date`.
platform::Date daysBefore(platform::Date date, int days);

// Whether `a` is earlier than `b`, and whether they are the same date.
bool earlier(platform::Date a, platform::Date b);
bool sameDate(platform::Date a, platform::Date b);

// The gain of a count from `then` to `now`, both as stored: their difference
// as unsigned 16-bit values, or `now` itself where the count fell (a sysop's
// reset). Never negative.
std::uint16_t gain(std::uint16_t now, std::uint16_t then);

// Each user of `now` with his gains since `then`: a user `then` does not hold
// (the same record number and name) gains all his counts. Same order as
// now.users.
std::vector<Counts> gainsSince(const Snapshot& now, const Snapshot* then);

// The user of `snapshot` with `record` and the same name as `user`, or null.
const SnapshotUser* findSameUser(const Snapshot& snapshot, const SnapshotUser& user);

}  // namespace ranklist::history
