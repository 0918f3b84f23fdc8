#include "app/run_sequence.h"

#include "app/banner.h"
#include "app/run.h"
#include "bulletin/bulletin_writer.h"
#include "config/configuration.h"
#include "ranking/rankings.h"
#include "runtime/locations.h"
#include "users/user_scan.h"

namespace ranklist::app {

void runBulletinGenerator(Run& run) {
  run.files.close(1, loc::kStartClose);
  config::loadConfiguration(run);
  showBanner(run);
  users::scanUserFile(run);
  ranking::buildRankings(run);
  bulletin::writeBulletin(run);
  run.files.closeAll(loc::kEndCloseAll);
}

}  // namespace ranklist::app
