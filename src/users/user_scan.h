#pragma once
// The user file scan: one work line in USERTEMP.PRN per qualifying user.

namespace ranklist {
struct Run;
}

namespace ranklist::users {

// The work file's fixed name, in the current directory.
inline constexpr const char* kWorkFileName = "USERTEMP.PRN";

// Opens the user file on number 1 and the work file on number 3, writes a
// work line for each qualifying record and returns with both open.
void scanUserFile(Run& run);

}  // namespace ranklist::users
