#pragma once
// The Top User Bulletin: the plain file, the colour file and the screen copy.

#include "config/configuration.h"
#include "platform/clock.h"
#include "platform/file_table.h"
#include "platform/screen.h"
#include "ranking/ranking_table.h"

namespace ranklist::bulletin {

// Clears the screen, opens the plain bulletin (config.bulletinPath) on number
// 1 and the colour one (the same with "C") on number 2, and writes the
// bulletin of `rankings` to both and to the screen; the date is read from
// `clock` for each title. Returns the date the colour bulletin shows, which
// the page and the data of the same run show too.
platform::Date writeBulletin(platform::FileTable& files, platform::Screen& screen,
                             platform::Clock& clock, const config::Configuration& config,
                             const ranking::Rankings& rankings);

}  // namespace ranklist::bulletin
