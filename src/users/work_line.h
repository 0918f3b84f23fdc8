#pragma once
// One line of the work file, built by the print-zone rule: the calls,
// uploads and downloads texts, the 31 name bytes and the 24 extra bytes, in
// this order, each of the first four followed by blanks up to the next zone
// (every 14 columns), the last by CR LF.
//
// The rule keeps a column counter from 0: a byte of 32 or above advances it,
// CR sets it to 0, any other byte below 32 leaves it; after an item
// 14 - (counter mod 14) blanks are written. Every byte is written unchanged.
// For a name without bytes below 32 the line is the 110-byte layout of
// users/work_file_format.h; control bytes in a name only move what follows it.

#include <string>

#include "users/user_record.h"

namespace ranklist::users {

// Appends the work line of `record`, CR LF included, to `out`. Allocates
// nothing once `out` has room for a line.
void appendWorkLine(std::string& out, const UserRecord& record);

}  // namespace ranklist::users
