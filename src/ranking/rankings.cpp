#include "ranking/rankings.h"

#include <string>

#include "app/run.h"
#include "platform/text_line.h"
#include "ranking/sort_pass.h"
#include "runtime/locations.h"
#include "users/user_scan.h"

namespace ranklist::ranking {

namespace {

constexpr int kReadNumber = 1;

// Sorts the work file by the pass's key, then reads its first twenty lines
// into the pass's table, echoing each entry as it is read.
void runPass(Run& run, const SortPass& pass) {
  // The sorter writes to the same output: what we have shown must come first.
  run.screen.flush();
  run.commands.run(pass.command, loc::rankPass(pass.number, loc::kPassRunCommand));
  // In passes 2 and 3 this is the previous pass's handle, kept open during the sort.
  run.files.close(kReadNumber, loc::rankPass(pass.number, loc::kPassClose));
  run.files.openInput(kReadNumber, users::kWorkFileName,
                      loc::rankPass(pass.number, loc::kPassOpen));
  const Location readLocation = loc::rankPass(pass.number, loc::kPassReadLine);
  for (RankEntry& entry : run.*pass.table) {
    std::string line = platform::readTextLine(run.files, kReadNumber, readLocation);
    entry = cutEntry(line, pass.countColumn);
    run.screen.writeLine(displayText(entry));
  }
}

}  // namespace

void buildRankings(Run& run) {
  // The scan left the user file on 1 and the work file on 3; closing 3
  // completes the work file on disk before the first sort.
  run.files.close(1, loc::kRankCloseUserFile);
  run.files.close(2, loc::kRankCloseNumber2);
  run.files.close(3, loc::kRankCloseWorkFile);
  for (const SortPass& pass : kSortPasses) runPass(run, pass);
  run.files.closeAll(loc::kRankCloseAll);
}

}  // namespace ranklist::ranking
