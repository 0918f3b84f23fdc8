#pragma once
// One line of the work file, built by the print-zone rule: the calls,
// uploads and downloads texts, the 31 name bytes and the 24 extra bytes, in
// this order, each of the first four followed by blanks up to the next zone
// (every 14 columns), the last by CR LF.
//
// A caller's texts (the name and the extra text) never break the line: their
// bytes 10, 13 and 26 (line feed, carriage return, end-of-file mark) are
// written as blanks; every other byte is written unchanged. The rule keeps a
// column counter from 0: a byte written of 32 or above advances it, any other
// byte below 32 leaves it; after an item 14 - (counter mod 14) blanks are
// written. For a name without other bytes below 32 the line is the 110-byte
// layout of users/work_file_format.h; other control bytes in a name only move
// what follows it.

#include <cstddef>
#include <string>

#include "users/user_record.h"

namespace ranklist::users {

// The longest work line: a name whose control bytes leave its counter at a zone's start
// gets a whole zone of blanks after it. Shorter than a record, so the lines of a block of
// records may be written over the block from its start, each record read before its line.
inline constexpr std::size_t kWorkLineMost = 113;
static_assert(kWorkLineMost < kRecordSize);

// Puts the work line of `record`, CR LF included, at `at` (room for kWorkLineMost bytes);
// returns the end of the line.
char* putWorkLine(char* at, const UserRecord& record);

// Appends the work line of `record`, CR LF included, to `out`. Allocates
// nothing once `out` has room for a line.
void appendWorkLine(std::string& out, const UserRecord& record);

}  // namespace ranklist::users
