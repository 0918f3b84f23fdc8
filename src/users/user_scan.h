#pragma once
// The user file scan: one work line in USERTEMP.PRN per qualifying user.

#include <cstdint>
#include <functional>

#include "config/configuration.h"
#include "platform/file_table.h"
#include "runtime/run_notes.h"
#include "users/top_keys.h"
#include "users/user_record.h"

namespace ranklist::users {

// Opens the user file (config.userFilePath) on number 1 and the work file on
// number 3 ("File already open" when the work file is the user file or
// RANKLIST.CFG, before anything is written), writes a work line for each record that qualifies
// against config.excludedName and returns with both open, giving the greatest sort keys of
// the lines it wrote for each pass. The records counted and those that qualified are noted
// in `notes`. `eachQualifying`, where given, is handed each qualifying record with its
// index (from 0), in record order.
using QualifyingRecord = std::function<void(std::uint64_t index, const UserRecord& record)>;
ScanTops scanUserFile(platform::FileTable& files, const config::Configuration& config,
                      RunNotes& notes, const QualifyingRecord& eachQualifying = {});

}  // namespace ranklist::users
