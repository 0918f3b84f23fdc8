#include "app/run_sequence.h"

#include "app/banner.h"
#include "bulletin/bulletin_writer.h"
#include "config/configuration.h"
#include "ranking/rankings.h"
#include "runtime/locations.h"
#include "users/user_scan.h"

namespace ranklist::app {

void runBulletinGenerator(platform::FileTable& files, platform::Screen& screen,
                          platform::Clock& clock, platform::CommandRunner& commands,
                          const bulletin::ExtraFiles& extra, RunNotes& notes) {
  // Runs in one folder never overlap: each holds the configuration file's lock, which no
  // reader notices, for its whole length; a second run waits here, then runs.
  files.holdLock(config::kConfigFileName, loc::kStartClose);
  files.close(1, loc::kStartClose);
  const config::Configuration config = config::loadConfiguration(files, notes);
  showBanner(screen);
  users::scanUserFile(files, config, notes);
  const ranking::Rankings rankings = ranking::buildRankings(files, screen, commands);
  const platform::Date date = bulletin::writeBulletin(files, screen, clock, config, rankings);
  bulletin::writePageAndData(files, extra, config, rankings, date, clock.now());
  files.closeAll(loc::kEndCloseAll);
}

}  // namespace ranklist::app
