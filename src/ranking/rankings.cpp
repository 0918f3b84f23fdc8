#include "ranking/rankings.h"

#include <string>
#include <vector>

#include "platform/text_line.h"
#include "ranking/sort_pass.h"
#include "runtime/locations.h"
#include "users/work_file_format.h"

namespace ranklist::ranking {

namespace {

constexpr int kReadNumber = 1;

// Sorts the work file by the pass's key, then reads its first twenty lines
// into `table`, echoing each entry as it is read. Stops the run with "Illegal
// function call" when those lines are not in the pass's order: no sorter, one
// that failed and left the file as it was, or one that sorted by something
// else would otherwise rank users in file order.
void runPass(platform::FileTable& files, platform::Screen& screen,
             platform::CommandRunner& commands, const SortPass& pass, RankingTable& table) {
  // The sorter writes to the same output: what we have shown must come first.
  screen.flush();
  commands.run(sortCommand(pass), loc::rankPass(pass.number, loc::kPassRunCommand));
  // The version before this sort (the previous pass's read-back, or the scan's), kept open
  // during the sort.
  files.close(kReadNumber, loc::rankPass(pass.number, loc::kPassClose));
  files.openInput(kReadNumber, users::kWorkFileName, loc::rankPass(pass.number, loc::kPassOpen));
  const Location readLocation = loc::rankPass(pass.number, loc::kPassReadLine);
  std::vector<std::string> lines;
  lines.reserve(table.size());
  for (RankEntry& entry : table) {
    lines.push_back(platform::readTextLine(files, kReadNumber, readLocation));
    entry = cutEntry(lines.back(), pass.countColumn);
    screen.writeLine(displayText(entry));
  }
  if (firstOutOfOrder(lines, pass.countColumn) != 0) {
    throw RunFailure(FailureCode::kIllegalFunctionCall,
                     loc::rankPass(pass.number, loc::kPassCheck));
  }
}

}  // namespace

Rankings buildRankings(platform::FileTable& files, platform::Screen& screen,
                       platform::CommandRunner& commands) {
  // The scan left the user file on 1 and the work file on 3; closing 3
  // completes the work file on disk before the first sort.
  files.close(1, loc::kRankCloseUserFile);
  files.close(2, loc::kRankCloseNumber2);
  files.close(3, loc::kRankCloseWorkFile);
  // The scan's version is held open during the first sort, as each pass's read-back is
  // during the next: the sorter then need not free its pages, which are let go of after the
  // sort, beside the next one (about 15 ms of a pass at 1,000,000 users). Only a saving:
  // where it cannot be opened, the first pass finds out what is wrong as before.
  try {
    files.openInput(kReadNumber, users::kWorkFileName, loc::kRankCloseWorkFile);
  } catch (const RunFailure&) {
  }
  Rankings rankings;
  for (const SortPass& pass : kSortPasses) {
    runPass(files, screen, commands, pass, rankings[pass.table]);
  }
  files.closeAll(loc::kRankCloseAll);
  // A sorter of a killed run may still have been ending when the scan looked (its lock let
  // go, its temporary file not yet an orphan's); by now it has ended, so its file goes too.
  files.removeLeftovers(users::kWorkFileName, users::kSorterLeftoverPrefix,
                        platform::LeftoverTail::kAny, loc::kRankCloseAll);
  return rankings;
}

}  // namespace ranklist::ranking
