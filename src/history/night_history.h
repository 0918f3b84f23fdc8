#pragma once
// The history's part in a night's run (--history FILE): read the file, add
// tonight's snapshot, give the movement and period rankings, and write the new
// file with the bulletins. Nothing of it runs without the option.

#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "history/movement.h"
#include "history/snapshot.h"
#include "platform/file_table.h"
#include "ranking/ranking_table.h"
#include "runtime/run_notes.h"

namespace ranklist::history {

struct HistoryRequest {
  std::string path;                               // a host path, as --html's
  std::optional<int> periodDays;                  // --period, 1 to 760
  std::optional<std::string> periodBulletinPath;  // --period-bulletin: the path form
};

inline constexpr int kLongestPeriod = 760;

// What the history gives tonight.
struct NightHistory {
  Movement movement{};
  std::optional<platform::Date> previousDate;  // the previous snapshot's; none: the first night
  std::optional<PeriodRankings> period;        // with --period
  std::string bytes;                           // the new history file
};

// Reads the history at request.path (a missing file: none yet) and adds
// `tonight` to it; the movement of `rankings` and, where asked, the period
// rankings. A path that is a bulletin, the user file, RANKLIST.CFG or one of
// `otherHostPaths` (the page, the data) stops the run with "File already open"
// before it is read. A file that is not a history this version can read stops
// the run with "Device I/O error" at kHistoryCheck, why noted in
// notes.historyProblem. The file's read fails as an input's open would.
NightHistory readNightHistory(platform::FileTable& files, const HistoryRequest& request,
                              const config::Configuration& config,
                              const std::vector<std::string>& otherHostPaths,
                              const Snapshot& tonight, const ranking::Rankings& rankings,
                              RunNotes& notes);

// Writes `night.bytes` to request.path on number 3, closed again to wait,
// written beside, for the bulletins' close (the replace-whole group), so that
// a failed run leaves the old history as it was.
void writeNightHistory(platform::FileTable& files, const HistoryRequest& request,
                       const NightHistory& night);

}  // namespace ranklist::history
