#pragma once

// Synthetic user records for demos, tests and benchmarks.
//
// A user file is a plain sequence of 128-byte records. The generator fills record i from the
// seed and i alone, so any stretch of a file can be produced on its own and the file of N
// records is the first N records of every longer file with the same seed. Record 0 is the
// sysop ("Sysop", with more calls than anyone); in every block of 100 records one is a
// "NEW USER" and one is deleted (128 blanks); all others are users with invented names,
// unique within a file, and counts with a skewed spread (many light users, a few heavy
// ones, far fewer uploads than downloads). Only fixed integer arithmetic is used, so the
// bytes are the same on every host and with every standard library.
//
// A board `days` days later is the same board with each user's counts moved forward night
// by night: on each day about a third of the users call (a few calls, some downloads, now
// and then an upload), a heavy caller more often; each count stops at 32767. Day 0 is the
// board itself, and each day's draws depend on the seed, the record and the day alone, so
// the file of day N is the file of day N - 1 plus that day's calls.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "users/user_record_layout.h"

namespace ranklist::mkusers {

// Bytes in one user record (the layout in users/user_record_layout.h).
using users::kRecordSize;

// Seed used when none is given.
inline constexpr std::uint64_t kDefaultSeed = 1;

// One record, as raw bytes.
using Record = std::array<std::uint8_t, kRecordSize>;

// What a record holds.
enum class RecordKind { kSysop, kUser, kNewUser, kDeleted };

// Fills user records for one seed. Cheap to copy; holds no buffers.
class UserGenerator {
 public:
  explicit UserGenerator(std::uint64_t seed = kDefaultSeed, std::uint32_t days = 0);

  // Kind of record `index` (0-based).
  RecordKind kindOf(std::uint64_t index) const;

  // Writes record `index` (0-based) into `out`.
  void fill(std::uint64_t index, std::span<std::uint8_t, kRecordSize> out) const;

  // Record `index` by value.
  Record record(std::uint64_t index) const;

  // Writes records `first`, `first` + 1, ... into `out`, whose size must be a multiple of
  // kRecordSize.
  void fillRange(std::uint64_t first, std::span<std::uint8_t> out) const;

 private:
  std::uint64_t key_;     // the seed, mixed
  std::size_t homeTown_;  // where most callers of this board live
  std::uint32_t days_;    // how many days after the board's first night
};

}  // namespace ranklist::mkusers
