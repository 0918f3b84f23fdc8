#pragma once
// The user file scan: one work line in USERTEMP.PRN per qualifying user.

#include "config/configuration.h"
#include "platform/file_table.h"
#include "runtime/run_notes.h"
#include "users/top_keys.h"

namespace ranklist::users {

// Opens the user file (config.userFilePath) on number 1 and the work file on
// number 3 ("File already open" when the work file is the user file or
// RANKLIST.CFG, before anything is written), writes a work line for each record that qualifies
// against config.excludedName and returns with both open, giving the greatest sort keys of
// the lines it wrote for each pass. The records counted and those that qualified are noted
// in `notes`.
ScanTops scanUserFile(platform::FileTable& files, const config::Configuration& config,
                      RunNotes& notes);

}  // namespace ranklist::users
