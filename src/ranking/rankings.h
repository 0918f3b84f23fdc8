#pragma once
// The three rankings, through the outside sort program.

#include "platform/command_runner.h"
#include "platform/file_table.h"
#include "platform/screen.h"
#include "ranking/ranking_table.h"

namespace ranklist::ranking {

// Closes numbers 1-3, then for each pass sorts the work file through the
// command processor and reads its first twenty lines into the pass's table,
// echoing each entry on the screen.
Rankings buildRankings(platform::FileTable& files, platform::Screen& screen,
                       platform::CommandRunner& commands);

}  // namespace ranklist::ranking
