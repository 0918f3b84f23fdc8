#pragma once
// The period's bulletin (--period-bulletin PATH): the greatest gains of the
// period (history/movement.h) as a plain and a colour bulletin in the
// bulletin's own layout, its title naming the period and its first date, the
// gains as count texts of the bulletin's five columns. Both join the
// bulletins' replace-whole group.

#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "history/movement.h"
#include "platform/clock.h"
#include "platform/file_table.h"
#include "ranking/ranking_table.h"

namespace ranklist::bulletin {

// The period's tables as ranking tables: each entry the name's first twenty
// bytes and the gain right-justified in five columns.
ranking::Rankings periodTables(const history::PeriodRankings& period);

// The date text of the period's titles: "7 days from 12-27-2026", the first
// date being the base snapshot's (tonight's where there is none).
std::string periodText(const history::PeriodRankings& period, platform::Date tonight);

// The plain bulletin's 21 lines (without CR LF) of `rankings` under
// `boardTitle` with `date` in its title.
std::vector<std::string> plainBulletin(std::string_view boardTitle, std::string_view date,
                                       const ranking::Rankings& rankings);

// Writes the plain bulletin at `path` (the path form) and the colour one at
// `path` with "C" appended, each on number 3 and closed to wait for the
// bulletins' close. A name that is the other, a bulletin, an input, or one of
// `otherHostPaths` (page, data, history) stops the run with "File already
// open" before either is written.
void writePeriodBulletin(platform::FileTable& files, const config::Configuration& config,
                         const std::string& path, const std::vector<std::string>& otherHostPaths,
                         const history::PeriodRankings& period, platform::Date tonight);

}  // namespace ranklist::bulletin
