/*
 * Draws the banner over a screen already in use and checks the outcome twice: cell by cell with
 * colours, and as the exact output the sink logged.
 */
#include "app/banner.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ranklist::app {
namespace {

using testing::TestRun;

// Checks every cell of a row: `text` in fg on bg, then blanks in restFg on restBg.
void expectRow(const platform::Screen& screen, int row, std::string_view text, int fg, int bg,
               int restFg, int restBg) {
  for (int column = 1; column <= platform::kScreenColumns; ++column) {
    const platform::Cell& cell = screen.cell(row, column);
    // Columns count from 1, so column 1 is text[0]; an empty text leaves the whole row to the rest
    // colours.
    bool inText = column <= static_cast<int>(text.size());
    SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
    EXPECT_EQ(cell.byte, inText ? static_cast<unsigned char>(text[column - 1]) : ' ');
    EXPECT_EQ(cell.foreground, inText ? fg : restFg);
    EXPECT_EQ(cell.background, inText ? bg : restBg);
  }
}

TEST(ShowBanner, RowsColoursAndCursor) {
  TestRun t;
  // Earlier text makes the clear observable: row 1 must lose it and the cursor must start again
  // from the top.
  t.screen.show("left over from before");
  showBanner(t.screen);
  expectRow(t.screen, 1, kBannerLine1, 14, 1, 7, 0);
  expectRow(t.screen, 2, "", 7, 0, 7, 0);
  expectRow(t.screen, 3, kBannerLine2, 10, 1, 7, 0);
  expectRow(t.screen, 4, "", 7, 0, 7, 0);
  expectRow(t.screen, 5, kWorkingLine, 15, 0, 7, 0);
  for (int row = 6; row <= 25; ++row) expectRow(t.screen, row, "", 7, 0, 7, 0);
  EXPECT_EQ(t.screen.cursorRow(), 6);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
  // The colour set last stays current, although the blank rows below keep 7 on 0.
  EXPECT_EQ(t.screen.foreground(), 15);
  EXPECT_EQ(t.screen.background(), 0);
  // The log also fixes the order: the clear comes first, and each colour change precedes its line.
  EXPECT_EQ(t.sink.log, "left over from before{clear 7 0}{14 1}" + std::string(kBannerLine1) +
                            "\n\n{10 1}" + std::string(kBannerLine2) +
                            "\n{15 0}\nWorking, Please wait...\n");
}

}  // namespace
}  // namespace ranklist::app
