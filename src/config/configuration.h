#pragma once
// The run's four settings, one line each of RANKLIST.CFG, taken exactly as
// read: nothing trimmed, converted or checked.

#include <string>

#include "platform/file_table.h"
#include "runtime/run_notes.h"

namespace ranklist::config {

// The configuration file's fixed name, in the current directory.
inline constexpr const char* kConfigFileName = "RANKLIST.CFG";

struct Configuration {
  std::string boardTitle;    // set into the bulletin's title line
  std::string excludedName;  // users whose name holds this text are left out
  std::string bulletinPath;  // the plain bulletin; with "C" appended, the colour one
  std::string userFilePath;  // the board's user file
};

// Opens RANKLIST.CFG on file number 1, reads its first four lines and closes
// number 1. Stops the run on any failure ("File not found", "Input past end
// of file", "Out of string space", ...).
// Each line read is noted in `notes` as it is read.
Configuration loadConfiguration(platform::FileTable& files, RunNotes& notes);

}  // namespace ranklist::config
