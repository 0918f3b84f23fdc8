#pragma once
// The three rankings, through the outside sort program.

#include "platform/command_runner.h"
#include "platform/file_table.h"
#include "platform/screen.h"
#include "ranking/ranking_table.h"
#include "users/top_keys.h"

namespace ranklist::ranking {

// Closes numbers 1-3, then for each pass sorts the work file through the
// command processor and reads its first twenty lines into the pass's table,
// echoing each entry on the screen. Those lines must be greatest key first and
// reach `tops`, the greatest keys the scan wrote, else "Illegal function call".
Rankings buildRankings(platform::FileTable& files, platform::Screen& screen,
                       platform::CommandRunner& commands, const users::ScanTops& tops);

}  // namespace ranklist::ranking
