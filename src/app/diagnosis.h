#pragma once
// The line on standard error that follows a failure report: what failed and, where the run's
// notes can tell, why, in a sysop's words. Schedulers keep standard error (cron's mail, the
// journal, a log file) while the screen copy on standard output may go to /dev/null.
//
// It is made from what the run noted (runtime/run_notes.h, the file table's notes), never
// by catching anything in the logic, and it names the file, the RANKLIST.CFG line that gave
// its path and the host path found for it, and the likely cause: lines ended by LF alone, a
// user file this run created empty, the user file's records and how many qualified, a
// folder that does not exist, a link the run may not follow and whose it is, another user's
// file that this user may not open, a byte-order mark or a configuration saved as UTF-16.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_table.h"
#include "runtime/failure.h"
#include "runtime/run_notes.h"

namespace ranklist::app {

// Whose the file at a host path is, where another user owns it (HostFiles::otherOwner).
using OwnerLookup = std::function<std::optional<platform::OtherOwner>(const std::string& hostPath,
                                                                      platform::OwnerOf what)>;

// The whole line, "ranklist: ..." ended by LF. `owners`, when given, names the owner of a
// file the run was refused.
std::string diagnosis(const RunFailure& failure, const RunNotes& notes,
                      std::span<const platform::FileNote> files,
                      const std::string& currentDirectory, const OwnerLookup& owners = {});
std::string diagnosis(const RunFailure& failure, const RunNotes& notes,
                      const platform::FileTable& files);

// `text` with bytes 0-31 and 127 shown as "?", so that no text of a file or a path can
// send a control sequence to the terminal or the log that shows the line.
std::string visibleText(std::string_view text);

}  // namespace ranklist::app
