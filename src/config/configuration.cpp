#include "config/configuration.h"

#include "app/run.h"
#include "platform/text_line.h"
#include "runtime/locations.h"

namespace ranklist::config {

void loadConfiguration(Run& run) {
  run.files.openInput(1, kConfigFileName, loc::kConfigOpen);
  Configuration& config = run.config;
  config.boardTitle = readTextLine(run.files, 1, loc::kConfigReadTitle);
  config.excludedName = readTextLine(run.files, 1, loc::kConfigReadExcluded);
  config.bulletinPath = readTextLine(run.files, 1, loc::kConfigReadBulletin);
  config.userFilePath = readTextLine(run.files, 1, loc::kConfigReadUserFile);
  run.files.close(1, loc::kConfigClose);
}

}  // namespace ranklist::config
