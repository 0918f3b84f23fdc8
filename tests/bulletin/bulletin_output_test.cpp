// What the bulletin writes: both files byte for byte, the screen copy with its
// title breaking, entry texts as blanks where they hold control bytes, and the
// date read for each title.

#include <gtest/gtest.h>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"
#include "runtime/locations.h"

namespace ranklist::bulletin {
namespace {

using namespace ranklist::bulletin::testing;
using ranklist::testing::readFile;
using ranklist::testing::TestRun;

const std::string kLead(16, ' ');
const std::string kMiddle = " Top User Bulletin   (";

// Writes the bulletin and closes both files, as the run's end does.
void writeAndClose(TestRun& t) {
  writeBulletin(t.files, t.screen, t.clock, t.config, t.rankings);
  EXPECT_TRUE(t.files.isOpen(1));
  EXPECT_TRUE(t.files.isOpen(2));
  t.files.closeAll(loc::kEndCloseAll);
}

TEST(WriteBulletin, FullWidthEntriesGiveExactFilesAndScreen) {
  for (const std::string title : {"", "The Test Board"}) {
    SCOPED_TRACE("title '" + title + "'");
    TestRun t;
    prepareBoard(t, title);
    t.sink.log.clear();
    writeAndClose(t);

    const std::string plain = readFile(t.path("BLT5"));
    const std::string colour = readFile(t.path("BLT5C"));
    EXPECT_EQ(plain, expectedPlain(boardOf(t)));
    EXPECT_EQ(colour, expectedColour(boardOf(t)));
    EXPECT_EQ(plain.size(), 1588 + title.size());
    EXPECT_EQ(colour.size(), 2240 + title.size());

    const std::vector<std::string> lines =
        plainLines(boardOf(t), kLead + title + kMiddle + kDate + ")");
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(t.screen.rowText(row), padded(row <= 21 ? lines[row - 1] : "")) << "row " << row;
    }
    for (int row : {1, 11, 21}) {
      EXPECT_EQ(t.screen.cell(row, 1).foreground, 15);
      EXPECT_EQ(t.screen.cell(row, 1).background, 0);
    }
    EXPECT_EQ(t.screen.cursorRow(), 22);
    EXPECT_EQ(t.screen.cursorColumn(), 1);
    // Cleared first; the colours are set after the title, before its line ends.
    std::string log = "{clear 15 0}" + lines[0] + "{15 0}";
    for (std::size_t i = 1; i < lines.size(); ++i) log += "\n" + lines[i];
    EXPECT_EQ(t.sink.log, log + "\n");
  }
}

struct TitleCase {
  std::size_t length;
  std::vector<std::string> rows;  // the screen rows of the title
};

TEST(WriteBulletin, LongTitlesBreakOnTheScreenOnly) {
  std::string letters;
  for (int i = 0; i < 100; ++i) letters += static_cast<char>('A' + i % 26);
  auto title = [&](std::size_t n) { return letters.substr(0, n); };
  const std::string tail = kMiddle + kDate + ")";
  const TitleCase cases[] = {
      {0, {kLead + tail}},
      {31, {kLead + title(31) + tail}},  // exactly 80
      {32, {kLead + title(32) + kMiddle + kDate, ")"}},
      {40, {kLead + title(40) + kMiddle, kDate + ")"}},
      {50, {kLead + title(50), tail}},
      {70, {kLead, title(70), tail}},
      {100, {kLead, title(80), letters.substr(80, 20) + tail}},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE("title of " + std::to_string(c.length));
    TestRun t;
    prepareBoard(t, title(c.length));
    writeAndClose(t);
    const int titleRows = static_cast<int>(c.rows.size());
    for (int row = 1; row <= titleRows; ++row) {
      EXPECT_EQ(t.screen.rowText(row), padded(c.rows[row - 1])) << "row " << row;
    }
    EXPECT_EQ(t.screen.rowText(titleRows + 1), padded(""));  // one empty line, never two
    EXPECT_EQ(t.screen.rowText(titleRows + 2), padded(kHeader));
    EXPECT_EQ(t.screen.rowText(titleRows + 20), padded(kCredit));
    EXPECT_EQ(t.screen.cursorRow(), titleRows + 21);
    EXPECT_EQ(t.screen.cursorColumn(), 1);
    EXPECT_EQ(readFile(t.path("BLT5")), expectedPlain(boardOf(t)));
    EXPECT_EQ(readFile(t.path("BLT5C")), expectedColour(boardOf(t)));
  }
}

TEST(WriteBulletin, ControlBytesShowAsBlanksAndShortEntriesShiftLeft) {
  TestRun t;
  prepareBoard(t, "Board");
  t.rankings[ranking::kTopCallers][0] = {std::string("A\x1b[2J\r\nB\0C\x7f", 11), "\t 12\x1b"};
  t.rankings[ranking::kTopUploaders][0] = {"Bob", "7"};
  t.rankings[ranking::kTopDownloaders][14] = {"", ""};
  writeAndClose(t);

  Board shown = boardOf(t);
  shown.callers[0] = {"A [2J  B C ", "  12 "};
  EXPECT_EQ(readFile(t.path("BLT5")), expectedPlain(shown));
  EXPECT_EQ(readFile(t.path("BLT5C")), expectedColour(shown));
  const std::string row1 = "A [2J  B C   12 " + kBar + "Bob7" + kBar +
                           shown.downloaders[0].nameText + shown.downloaders[0].countText;
  EXPECT_EQ(rowOf(shown, 0), row1);
  EXPECT_EQ(t.screen.rowText(5), padded(row1));
  EXPECT_EQ(t.screen.rowText(19), padded(rowOf(shown, 14)));
  EXPECT_EQ(rowOf(shown, 14).size(), 54u);  // ends after the second bar
}

// A clock whose date moves on at every reading, as in a run passing midnight.
class SteppingClock : public platform::Clock {
 public:
  platform::Date today() override { return dates_[readings_ < 2 ? readings_++ : 2]; }
  platform::LocalTime now() override { return {dates_[2]}; }

 private:
  platform::Date dates_[3] = {{2026, 12, 31}, {2027, 1, 1}, {2027, 1, 2}};
  int readings_ = 0;
};

TEST(WriteBulletin, EachTitleReadsTheDateAnew) {
  TestRun t;
  prepareBoard(t, "Board");
  SteppingClock clock;
  const platform::Date shown = writeBulletin(t.files, t.screen, clock, t.config, t.rankings);
  t.files.closeAll(loc::kEndCloseAll);
  // The page and the data of the run take the colour bulletin's date.
  EXPECT_EQ(shown.year * 10000 + shown.month * 100 + shown.day, 20270101);
  EXPECT_EQ(readFile(t.path("BLT5")), expectedPlain(boardOf(t), "12-31-2026"));
  EXPECT_EQ(readFile(t.path("BLT5C")), expectedColour(boardOf(t), "01-01-2027"));
  EXPECT_EQ(t.screen.rowText(1), padded(kLead + "Board" + kMiddle + "01-02-2027)"));
}

}  // namespace
}  // namespace ranklist::bulletin
