#include "app/run_sequence.h"

#include <string_view>

#include "app/banner.h"
#include "bulletin/bulletin_writer.h"
#include "bulletin/period_bulletin.h"
#include "config/configuration.h"
#include "ranking/rankings.h"
#include "runtime/locations.h"
#include "users/user_scan.h"

namespace ranklist::app {

namespace {
// Shown once, when another run holds the folder.
constexpr std::string_view kLockWaitLine =
    "Waiting for another run in this folder to end (15 minutes at most)";
}  // namespace

void runBulletinGenerator(platform::FileTable& files, platform::Screen& screen,
                          platform::Clock& clock, platform::CommandRunner& commands,
                          const bulletin::ExtraFiles& extra,
                          const std::optional<history::HistoryRequest>& history, RunNotes& notes) {
  // Runs in one folder never overlap: each holds the configuration file's lock, which no
  // reader notices, for its whole length; a second run waits here, then runs.
  files.holdLock(config::kConfigFileName, loc::kStartLock, [&screen] {
    screen.writeLine(kLockWaitLine);
    screen.flush();
  });
  files.close(1, loc::kStartClose);
  const config::Configuration config = config::loadConfiguration(files, notes);
  showBanner(screen);
  history::Snapshot tonight;
  users::QualifyingRecord keep;
  if (history) {
    keep = [&tonight](std::uint64_t index, const users::UserRecord& record) {
      tonight.users.push_back(history::snapshotUserOf(index, record));
    };
  }
  const users::ScanTops tops = users::scanUserFile(files, config, notes, keep);
  const ranking::Rankings rankings = ranking::buildRankings(files, screen, commands, tops);
  const platform::Date date = bulletin::writeBulletin(files, screen, clock, config, rankings);
  // The page's, the data's and the fragment's paths, which the history and the period
  // bulletin must not name.
  std::vector<std::string> others;
  for (const auto& path : {extra.pagePath, extra.dataPath, extra.fragmentPath}) {
    if (path) others.push_back(*path);
  }
  std::optional<history::NightHistory> night;
  if (history) {
    tonight.date = date;
    night = history::readNightHistory(files, *history, config, others, tonight, rankings, notes);
  }
  bulletin::writePageAndData(files, extra, config, rankings, date, clock.now(),
                             night ? &*night : nullptr);
  if (history) {
    if (history->periodBulletinPath && night->period) {
      std::vector<std::string> beside = others;
      beside.push_back(history->path);
      bulletin::writePeriodBulletin(files, config, *history->periodBulletinPath, beside,
                                    *night->period, date);
    }
    history::writeNightHistory(files, *history, *night);
  }
  files.closeAll(loc::kEndCloseAll);
}

}  // namespace ranklist::app
