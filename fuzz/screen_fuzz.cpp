// The screen model over arbitrary operations, pieces and colours, rendered
// through both real sinks. After every operation: the cursor is on rows 1-24
// and columns 1-81 (81 while waiting at a full row), row 25 holds only the
// blanks of the last clear, a piece shown ends just before the cursor, and
// the terminal rendering carries no control byte but CSI escapes and CR LF.
// At each flush the redirected rendering is byte for byte that of a plain
// restatement of the line rules (PlainLines below).
//
// Input: a sequence of [op] [arguments...] (see the loop below).

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/console_sinks.h"
#include "platform/screen.h"

namespace {

using ranklist::platform::Cell;
using ranklist::platform::kScreenColumns;
using ranklist::platform::kScreenRows;
using ranklist::platform::kTextRows;
using ranklist::platform::Screen;
using ranklist::platform::ScreenSink;

constexpr std::uint8_t kClearOp = 'C';

// Passes every operation on to both sinks.
class TeeSink : public ScreenSink {
 public:
  TeeSink(ScreenSink& first, ScreenSink& second) : first_(first), second_(second) {}
  void clear(int fg, int bg) override {
    first_.clear(fg, bg);
    second_.clear(fg, bg);
  }
  void setColours(int fg, int bg) override {
    first_.setColours(fg, bg);
    second_.setColours(fg, bg);
  }
  // The screen hands on at most the rest of one row at a time.
  void text(std::string_view bytes) override {
    FUZZ_CHECK(!bytes.empty() && bytes.size() <= static_cast<std::size_t>(kScreenColumns));
    first_.text(bytes);
    second_.text(bytes);
  }
  void lineEnd() override {
    first_.lineEnd();
    second_.lineEnd();
  }
  void flush() override {
    first_.flush();
    second_.flush();
  }
  void finish() override {
    first_.finish();
    second_.finish();
  }

 private:
  ScreenSink& first_;
  ScreenSink& second_;
};

// Terminal bytes: below 32 only ESC starting a CSI, and CR LF; never 127.
FUZZ_UNTRACED void checkTerminalBytes(std::string_view out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    FUZZ_CHECK(c != 127);
    if (c == 0x1b) FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[');
    if (c == '\r') FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '\n');
    if (c == '\n') FUZZ_CHECK(i > 0 && out[i - 1] == '\r');
    if (c < 32) FUZZ_CHECK(c == 0x1b || c == '\r' || c == '\n');
  }
}

void checkCursor(const Screen& screen) {
  FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= kTextRows);
  FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= kScreenColumns + 1);
}

// Row 25 as the last clear left it (checked before each clear and at the end).
FUZZ_UNTRACED void checkLastRow(const Screen& screen, const Cell& lastRowBlank) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.cell(kScreenRows, column);
    FUZZ_CHECK(cell.byte == lastRowBlank.byte && cell.foreground == lastRowBlank.foreground &&
               cell.background == lastRowBlank.background);
  }
}

// A piece shown ends just before the cursor: whole when it fits a row, else
// its last part after the breaks every 80 columns.
FUZZ_UNTRACED void checkShown(const Screen& screen, std::string_view piece) {
  if (piece.empty()) return;
  const std::size_t onRow = (piece.size() - 1) % kScreenColumns + 1;
  const std::size_t end = static_cast<std::size_t>(screen.cursorColumn() - 1);
  FUZZ_CHECK(end >= onRow);
  const std::string row = screen.rowText(screen.cursorRow());
  FUZZ_CHECK(row.substr(end - onRow, onRow) == piece.substr(piece.size() - onRow));
  for (std::size_t i = end - onRow; i < end; ++i) {
    const Cell& cell = screen.cell(screen.cursorRow(), static_cast<int>(i) + 1);
    FUZZ_CHECK(cell.foreground == screen.foreground() && cell.background == screen.background());
  }
}

// The redirected bytes restated: only the column matters. A piece that does
// not fit the rest of a row holding characters starts a new line; a full row
// of 80 ends before the next byte; a line end is CR LF. Clearing and colours
// write nothing.
class PlainLines {
 public:
  FUZZ_UNTRACED void show(std::string_view piece) {
    if (column_ > 0 && column_ + piece.size() > 80) lineEnd();
    for (char c : piece) {
      if (column_ == 80) lineEnd();
      bytes_ += c;
      ++column_;
    }
  }
  FUZZ_UNTRACED void lineEnd() {
    bytes_ += "\r\n";
    column_ = 0;
  }
  void clear() { column_ = 0; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
  std::size_t column_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ranklist::fuzz::InputReader input(data, size);
  std::string terminal;
  std::string redirected;
  auto terminalSink =
      ranklist::platform::makeTerminalSink([&](std::string_view bytes) { terminal.append(bytes); });
  auto redirectedSink = ranklist::platform::makeRedirectedSink(
      [&](std::string_view bytes) { redirected.append(bytes); });
  TeeSink tee(*terminalSink, *redirectedSink);
  Screen screen(&tee);
  Cell lastRowBlank;  // row 25 as it stands before any clear
  PlainLines plain;

  while (!input.empty()) {
    const std::uint8_t op = input.byte();
    // Clearing touches every cell, the slowest operation by far, so one op
    // value alone clears (not 0, which mutations write all the time).
    if (op == kClearOp) {
      checkLastRow(screen, lastRowBlank);
      screen.clear();
      plain.clear();
      lastRowBlank = Cell{' ', static_cast<std::uint8_t>(screen.foreground()),
                          static_cast<std::uint8_t>(screen.background())};
      checkCursor(screen);
      continue;
    }
    switch (op % 5) {
      case 0: {
        // Any int: the top bits of op widen the range beyond a byte.
        const int fg = static_cast<signed char>(input.byte()) * (op >> 3);
        const int bg = static_cast<signed char>(input.byte()) * (op >> 5);
        screen.setColours(fg, bg);
        FUZZ_CHECK(screen.foreground() == (fg & 15) && screen.background() == (bg & 15));
        break;
      }
      case 1:
      case 2: {
        // A long piece now and then: length up to 255, or times 4.
        std::size_t length = input.byte();
        if (op & 0x80) length *= 4;
        const std::string_view piece = input.bytes(length);
        plain.show(piece);
        if (op % 5 == 1) {
          screen.show(piece);
          checkShown(screen, piece);
        } else {
          screen.writeLine(piece);
          plain.lineEnd();
          FUZZ_CHECK(screen.cursorColumn() == 1);
        }
        break;
      }
      case 3:
        screen.endLine();
        plain.lineEnd();
        FUZZ_CHECK(screen.cursorColumn() == 1);
        break;
      default:
        screen.flush();
        checkTerminalBytes(terminal);
        FUZZ_CHECK(redirected == plain.bytes());
        terminal.clear();
        redirected.clear();
        plain.bytes().clear();
        break;
    }
    checkCursor(screen);
  }
  checkLastRow(screen, lastRowBlank);
  screen.finish();
  checkTerminalBytes(terminal);
  FUZZ_CHECK(redirected == plain.bytes());
  return 0;
}
