/*
 * Checks a text screen of 25 rows by 80 columns through its cells, row texts and cursor. Text
 * enters by show and writeLine, which move the cursor and wrap or scroll as needed. An optional
 * sink is told of the same output, and its log shows the order of text, line breaks, colour
 * changes and clears.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::RecordingSink;

// A blank row gives an empty string: find_last_not_of returns npos, and adding 1 wraps it to 0.
std::string trimmedRow(const Screen& screen, int row) {
  std::string text = screen.rowText(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Screen, PieceThatDoesNotFitStartsTheNextRow) {
  RecordingSink sink;
  Screen screen(&sink);
  screen.show(std::string(70, 'a'));
  screen.show("0123456789");  // fits exactly: 80
  EXPECT_EQ(screen.cursorRow(), 1);
  // Column 81 marks a full row whose move to the next one is still pending; the next endLine uses
  // up that move.
  EXPECT_EQ(screen.cursorColumn(), 81);
  screen.endLine();  // waiting at a full row: no empty row follows
  EXPECT_EQ(screen.cursorRow(), 2);
  screen.show(std::string(70, 'b'));
  screen.show("0123456789X");  // 11 do not fit in 10
  EXPECT_EQ(trimmedRow(screen, 2), std::string(70, 'b'));
  EXPECT_EQ(trimmedRow(screen, 3), "0123456789X");
  // The second line break in the log comes from the piece that did not fit, not from a call to
  // endLine.
  EXPECT_EQ(sink.log, std::string(70, 'a') + "0123456789\n" + std::string(70, 'b') +
                          "\n0123456789X");
}

TEST(Screen, LongPieceBreaksAfterColumn80) {
  Screen screen;
  screen.show("xy");
  screen.show(std::string(170, 'z'));  // starts a new row, then breaks twice
  EXPECT_EQ(trimmedRow(screen, 1), "xy");
  // The 170 characters fill two rows of 80 and leave 10 for row 4, so the cursor ends in column
  // 11.
  EXPECT_EQ(screen.rowText(2), std::string(80, 'z'));
  EXPECT_EQ(screen.rowText(3), std::string(80, 'z'));
  EXPECT_EQ(trimmedRow(screen, 4), std::string(10, 'z'));
  EXPECT_EQ(screen.cursorColumn(), 11);
}

TEST(Screen, EmptyLineMovesOnAndLeavesTheRow) {
  Screen screen;
  screen.setColours(14, 1);
  screen.writeLine("");
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cell(1, 1).background, 0);  // untouched by the empty line
}

TEST(Screen, Rows1To24ScrollAndRow25IsNeverWritten) {
  Screen screen;
  for (int i = 1; i <= 30; ++i) screen.writeLine("line " + std::to_string(i));
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(trimmedRow(screen, 1), "line 8");
  EXPECT_EQ(trimmedRow(screen, 23), "line 30");
  EXPECT_EQ(trimmedRow(screen, 24), "");
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  screen.setColours(15, 4);
  screen.endLine();  // the new row 24 is blank in the current colours
  EXPECT_EQ(screen.cell(24, 80).background, 4);
  EXPECT_EQ(screen.cell(25, 1).background, 0);
}

TEST(Screen, ClearUsesTheCurrentColoursAndHomesTheCursor) {
  RecordingSink sink;
  Screen screen(&sink);
  screen.show("abc");
  screen.setColours(15, 1);
  screen.clear();
  // Row 25 is included because clear reaches it, although scrolling leaves it alone.
  for (int row : {1, 12, 25}) {
    EXPECT_EQ(screen.cell(row, 40).byte, ' ');
    EXPECT_EQ(screen.cell(row, 40).background, 1);
  }
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(sink.log, "abc{15 1}{clear 15 1}");
}

}  // namespace
}  // namespace ranklist::platform
