/*
 * Checks that the lines built in memory for a period's bulletin match the plain file the bulletin
 * writer makes, and that a period's gains and dates turn into the texts such a bulletin shows.
 */
#include "bulletin/period_bulletin.h"

#include <gtest/gtest.h>

#include <string>

#include "bulletin/bulletin_texts.h"
#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"

namespace ranklist::bulletin {
namespace {

using namespace ranklist::bulletin::testing;
using ranklist::testing::readFile;
using ranklist::testing::TestRun;

TEST(PeriodBulletin, ThePlainLinesAreThoseOfTheBulletinWriter) {
  TestRun t;
  prepareBoard(t, "The Board");
  writeBulletin(t.files, t.screen, t.clock, t.config, t.rankings);
  t.files.closeAll(Location{7, 1});
  std::string lines;
  for (const std::string& line :
       plainBulletin("The Board", dateText(t.clock.today()), t.rankings)) {
    // The lines come without ends, while the file closes each with CR LF.
    lines += line + "\r\n";
  }
  EXPECT_EQ(lines, readFile(t.path(t.config.bulletinPath)));
}

TEST(PeriodBulletin, GainsAreCountTextsOfFiveColumnsAndTheTitleNamesThePeriod) {
  history::PeriodRankings period;
  period.days = 7;
  // 65535 fills all five columns and 7 needs four blanks before it.
  for (std::uint16_t gain : {65535, 40000, 7, 0}) {
    history::PeriodEntry entry;
    entry.user.name.fill(' ');
    entry.gain = gain;
    period.tables[1].push_back(entry);
  }
  const ranking::Rankings tables = periodTables(period);
  EXPECT_EQ(tables[1][0].countText, "65535");
  EXPECT_EQ(tables[1][1].countText, "40000");
  EXPECT_EQ(tables[1][2].countText, "    7");
  EXPECT_EQ(tables[1][3].countText, "    0");
  EXPECT_EQ(tables[1][0].nameText, std::string(20, ' '));
  // With no since date, the text takes the date passed in. Once one is set below, it wins: 01-01
  // and not 01-08.
  EXPECT_EQ(periodText(period, {2027, 1, 8}), "7 days from 01-08-2027");
  period.since = platform::Date{2027, 1, 1};
  period.days = 1;
  EXPECT_EQ(periodText(period, {2027, 1, 8}), "1 day from 01-01-2027");
}

}  // namespace
}  // namespace ranklist::bulletin
