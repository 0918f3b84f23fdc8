/*
 * Writes up to three extra renderings of the bulletin, one after another, on a single file number.
 * writePageAndData first checks every requested path against the run's own files and against each
 * other, and only then renders and writes, so a clash is found before any of them is opened.
 */
#include "bulletin/page_and_data.h"

#include <vector>

#include "bulletin/bulletin_texts.h"
#include "bulletin/entry_records.h"
#include "bulletin/html_page.h"
#include "bulletin/json_data.h"
#include "platform/host_path.h"
#include "runtime/locations.h"

namespace ranklist::bulletin {

namespace {

// Shared by all the renderings, and by findEntryRecords when it reads the user file, so each use
// must close the number before the next opens it.
constexpr int kExtraNumber = 3;

// Refuses a rendering that would replace a bulletin, an input or the other
// rendering: each is a file the run must not destroy or write twice.
void refuseClashes(platform::FileTable& files, const ExtraFiles& extra,
                   const config::Configuration& config) {
  // The colour bulletin has the plain one's path with a C added, so both names are listed.
  std::vector<platform::ResolvedFile> taken = {
      files.resolve(config.bulletinPath, loc::kExtraSameFile),
      files.resolve(config.bulletinPath + "C", loc::kExtraSameFile),
      files.resolve(config.userFilePath, loc::kExtraSameFile),
      files.resolve(config::kConfigFileName, loc::kExtraSameFile)};
  for (const std::optional<std::string>& path :
       {extra.pagePath, extra.dataPath, extra.fragmentPath}) {
    if (!path) continue;
    const platform::ResolvedFile file = files.lookUpHostPath(*path);
    for (const platform::ResolvedFile& other : taken) {
      if (platform::sameResolvedFile(file, other)) {
        throw RunFailure(FailureCode::kFileAlreadyOpen, loc::kExtraSameFile);
      }
    }
    // Each accepted path joins the list, so the ones after it are compared with it too.
    taken.push_back(file);
  }
}

void writeWhole(platform::FileTable& files, const std::string& path, const std::string& bytes,
                Location open, Location write) {
  files.openHostOutput(kExtraNumber, path, open, platform::Replace::kWhole);
  files.write(kExtraNumber, bytes, write);
  files.close(kExtraNumber, write);  // waits, written beside, for the bulletins' close
}

}  // namespace

void writePageAndData(platform::FileTable& files, const ExtraFiles& extra,
                      const config::Configuration& config, const ranking::Rankings& rankings,
                      platform::Date date, const platform::LocalTime& generated,
                      const history::NightHistory* night) {
  // With nothing asked for, not even the paths are resolved.
  if (!extra.pagePath && !extra.dataPath && !extra.fragmentPath) return;
  refuseClashes(files, extra, config);
  if (extra.pagePath) {
    writeWhole(files, *extra.pagePath, htmlPage(config.boardTitle, dateText(date), rankings, night),
               loc::kPageOpen, loc::kPageWrite);
  }
  if (extra.dataPath) {
    // This must finish before writeWhole opens the data file, because both use number 3.
    const EntryRecords records = findEntryRecords(files, config, rankings);
    writeWhole(files, *extra.dataPath,
               jsonData(config.boardTitle, date, generated, rankings, records, night),
               loc::kDataOpen, loc::kDataWrite);
  }
  if (extra.fragmentPath) {
    writeWhole(files, *extra.fragmentPath,
               htmlFragment(config.boardTitle, dateText(date), rankings), loc::kFragmentOpen,
               loc::kFragmentWrite);
  }
}

}  // namespace ranklist::bulletin
