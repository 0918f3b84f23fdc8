#pragma once
// The 80x25 text screen the program writes to, as a model of cells.
//
// Writing puts bytes at the cursor in the current colours. The program's own
// output uses rows 1 to 24: a line end on row 24 moves rows 1-24 up by one and
// blanks the new row 24 in the current colours; row 25 is never written.
// show() follows the line-fitting rule: a piece that does not fit in the rest
// of a row that already holds characters starts on the next row, and a piece
// longer than 80 is broken after column 80. After column 80 is filled the
// cursor waits at the end of the row, so a line end there leaves no empty row.
//
// Every operation is passed on to a ScreenSink, which renders it on the host.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ranklist::platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kTextRows = 24;  // rows the program writes and scrolls

// The text colour numbers the program uses (of the 16: 0-7, and 8-15 bright).
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kLightGreen = 10;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;

struct Cell {
  unsigned char byte = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
};

// Where the screen's operations go: the terminal or a redirected stdout.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  virtual void clear(int foreground, int background) = 0;
  virtual void setColours(int foreground, int background) = 0;
  virtual void text(std::string_view bytes) = 0;  // bytes within one row
  virtual void lineEnd() = 0;
  virtual void flush() = 0;   // before another process writes to the same output
  virtual void finish() = 0;  // at the end of the run
};

class Screen {
 public:
  explicit Screen(ScreenSink* sink = nullptr);

  void clear();
  void setColours(int foreground, int background);
  // Shows a piece of text at the cursor, without ending the line.
  void show(std::string_view piece);
  // Ends the screen line: the cursor goes to column 1 of the next row.
  void endLine();
  void writeLine(std::string_view text) {
    show(text);
    endLine();
  }
  void flush();
  void finish();

  // Rows and columns count from 1.
  const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  std::string rowText(int row) const;  // the 80 bytes of a row
  int cursorRow() const { return row_ + 1; }
  int cursorColumn() const { return column_ + 1; }  // 81 while waiting at a full row
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  void newLine();
  void put(std::string_view bytes);
  // A cell holding `byte` in the current colours.
  Cell cellOf(unsigned char byte) const;

  ScreenSink* sink_;
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  int row_ = 0;
  int column_ = 0;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace ranklist::platform
