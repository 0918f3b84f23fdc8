#pragma once
// The failure stop: the one way a failed run ends.
//
// It writes the report line on standard output, closes every open file
// (writing out their buffers; a close that fails is reported the same way and
// the rest are still closed; files to be replaced whole are removed instead of
// put in place), adds "Hit any key to return to system" when standard input and
// output are both terminals (without reading a key), then writes the diagnosis line on
// standard error (app/diagnosis.h) below it, and gives the exit status: the failure's
// code, so a failure never reads as success.

#include <string_view>

#include "platform/file_table.h"
#include "platform/screen.h"
#include "platform/stop_output.h"
#include "runtime/failure.h"

namespace ranklist::app {

inline constexpr std::string_view kClosingLine = "Hit any key to return to system";

// Runs the failure stop for `failure`, with `diagnosis` as the line for standard error (none
// when it is empty); returns the process exit status.
int failStop(const RunFailure& failure, platform::FileTable& files, platform::Screen& screen,
             platform::StopOutput& output, std::string_view diagnosis = {});

}  // namespace ranklist::app
