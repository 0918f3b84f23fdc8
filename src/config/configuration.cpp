#include "config/configuration.h"

#include "runtime/locations.h"

namespace ranklist::config {

Configuration loadConfiguration(platform::FileTable& files) {
  files.openInput(1, kConfigFileName, loc::kConfigOpen, platform::Trust::kEveryEntry);
  Configuration config;
  config.boardTitle = platform::readTextLine(files, 1, loc::kConfigReadTitle);
  config.excludedName = platform::readTextLine(files, 1, loc::kConfigReadExcluded);
  config.bulletinPath = platform::readTextLine(files, 1, loc::kConfigReadBulletin);
  config.userFilePath = platform::readTextLine(files, 1, loc::kConfigReadUserFile);
  files.close(1, loc::kConfigClose);
  return config;
}

}  // namespace ranklist::config
