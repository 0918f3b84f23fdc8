#pragma once
// What the run was doing, kept for the one line of diagnosis that follows a failure report.
//
// The steps fill it in as they go (the configuration lines read so far, the scan's counts);
// the failure stop's diagnosis reads it. Nothing in the logic reads it back, so a run goes
// exactly as it would without it. What the file table found and opened it keeps itself
// (platform::FileTable::fileNotes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ranklist {

struct RunNotes {
  // The lines of RANKLIST.CFG read so far, exactly as read.
  std::vector<std::string> configLines;
  // The scan: set once the user file's length is taken, then the records that qualified.
  bool userFileCounted = false;
  std::uint64_t userRecords = 0;
  std::uint64_t qualifyingUsers = 0;
  // The history (--history): why the file read is not a history this run can use.
  std::string historyProblem;
  // The program the last command's first word was found as, where the host looks it up
  // itself ("" when none was found): the sorter the order check blames.
  std::optional<std::string> sorterFound;
  // The owner of the board folder whose identity a run started by root could not take.
  std::string folderOwner;
};

}  // namespace ranklist
