/*
 * Fills the run's settings from a text file, the order of the reads alone deciding which line
 * becomes which setting.
 */
#include "config/configuration.h"

#include "runtime/locations.h"

namespace ranklist::config {

Configuration loadConfiguration(platform::FileTable& files, RunNotes& notes) {
  auto readLine = [&](Location location) -> const std::string& {
    notes.configLines.push_back(platform::readTextLine(files, 1, location));
    // The reference lasts only until the next push_back, so each line is copied into its setting
    // before another is read.
    return notes.configLines.back();
  };
  notes.configLines.clear();
  files.openInput(1, kConfigFileName, loc::kConfigOpen);
  Configuration config;
  config.boardTitle = readLine(loc::kConfigReadTitle);
  config.excludedName = readLine(loc::kConfigReadExcluded);
  config.bulletinPath = readLine(loc::kConfigReadBulletin);
  config.userFilePath = readLine(loc::kConfigReadUserFile);
  files.close(1, loc::kConfigClose);
  return config;
}

}  // namespace ranklist::config
