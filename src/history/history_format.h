#pragma once
// The layout of the history file (--history FILE): dated snapshots of every
// qualifying user's record number, name and three stored counts. The sysop's
// description is README.md's "The history file"; this header is the one home
// of its numbers, read and written only by history/history_file.cpp.
//
// All numbers are unsigned, low byte first.
//
//   file header, kFileHeaderBytes:
//     0   magic, the 8 bytes kMagic
//     8   version (16 bits), kVersion
//     10  header length (16 bits), kFileHeaderBytes
//     12  number of snapshots (32 bits)
//     16  reserved (32 bits), 0
//     20  CRC-32 of bytes 0-19
//   then each snapshot, oldest first, dates strictly increasing:
//     0   year (16 bits), 2 month (8 bits), 3 day (8 bits): the local date
//     4   number of users (32 bits)
//     8   length of the body in bytes (32 bits)
//     12  CRC-32 of bytes 0-11 and the body
//     16  the body: one entry a user, record numbers strictly increasing
//   and nothing after the last snapshot.
//
// A body entry: the record number less the previous entry's, less one (the
// first entry's: the record number itself), as a base-128 varint (low seven
// bits first, the top bit set on every byte but the last); a tag byte; then
// what the tag says follows. kTagName: a length byte (0-31) and that many name
// bytes, the name being them padded with blanks to 31. kTagCounts: the calls,
// uploads and downloads counts as stored (16 bits each). A part the tag leaves
// out is that of the same record number in the snapshot before (which must
// hold it): most users of a board are unchanged from one night to the next,
// so a snapshot costs them two bytes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ranklist::history {

inline constexpr std::array<char, 8> kMagic = {'R', 'A', 'N', 'K', 'H', 'I', 'S', 'T'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kFileHeaderBytes = 24;
inline constexpr std::size_t kFileHeaderCrcOffset = 20;
inline constexpr std::size_t kSnapshotHeaderBytes = 16;
inline constexpr std::size_t kSnapshotCrcOffset = 12;

inline constexpr std::uint8_t kTagName = 1;
inline constexpr std::uint8_t kTagCounts = 2;
inline constexpr std::uint8_t kTagKnownBits = kTagName | kTagCounts;

// What is kept: every snapshot of the last kKeptDays days (today's included)
// and the first snapshot of each of the last kKeptMonths months (this one's
// included).
inline constexpr int kKeptDays = 62;
inline constexpr int kKeptMonths = 25;

}  // namespace ranklist::history
