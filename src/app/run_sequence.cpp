#include "app/run_sequence.h"

#include <string_view>

#include "app/banner.h"
#include "bulletin/bulletin_writer.h"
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
                          const bulletin::ExtraFiles& extra, RunNotes& notes) {
  // Runs in one folder never overlap: each holds the configuration file's lock, which no
  // reader notices, for its whole length; a second run waits here, then runs.
  files.holdLock(config::kConfigFileName, loc::kStartLock, [&screen] {
    screen.writeLine(kLockWaitLine);
    screen.flush();
  });
  files.close(1, loc::kStartClose);
  const config::Configuration config = config::loadConfiguration(files, notes);
  showBanner(screen);
  const users::ScanTops tops = users::scanUserFile(files, config, notes);
  const ranking::Rankings rankings = ranking::buildRankings(files, screen, commands, tops);
  const platform::Date date = bulletin::writeBulletin(files, screen, clock, config, rankings);
  bulletin::writePageAndData(files, extra, config, rankings, date, clock.now());
  files.closeAll(loc::kEndCloseAll);
}

}  // namespace ranklist::app
