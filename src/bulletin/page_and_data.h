#pragma once
// The run's two more renderings of its bulletin, where the sysop asks for
// them: the web page (html_page.h) and the data for scripts (json_data.h).
// They join the bulletins' replace-whole group, so they are put in place with
// them at the run's last close, and a failed run puts none in place.

#include <optional>
#include <string>

#include "config/configuration.h"
#include "history/night_history.h"
#include "platform/clock.h"
#include "platform/file_table.h"
#include "ranking/ranking_table.h"

namespace ranklist::bulletin {

// Where the renderings go: host paths (not the path form), relative to the
// board's folder; none where one is not asked for.
struct ExtraFiles {
  std::optional<std::string> pagePath;
  std::optional<std::string> dataPath;
  std::optional<std::string> fragmentPath;  // the page's bulletin alone (htmlFragment)
};

// Writes the page and then the data of `rankings`, dated `date` as the colour
// bulletin is (the data made at `generated`, its entries' records found in the user
// file, bulletin/entry_records.h), each on file number 3 and closed again. Called with both
// bulletins open (writeBulletin), so that neither is put in place before the
// run's last close. A path that names a bulletin, the user file,
// RANKLIST.CFG or the other rendering stops the run with "File already open"
// before anything of either is written; a path that cannot be written stops
// it as a bulletin's open would. `night`, where the run keeps a history, adds
// each entry's movement and the period rankings to both.
void writePageAndData(platform::FileTable& files, const ExtraFiles& extra,
                      const config::Configuration& config, const ranking::Rankings& rankings,
                      platform::Date date, const platform::LocalTime& generated,
                      const history::NightHistory* night = nullptr);

}  // namespace ranklist::bulletin
