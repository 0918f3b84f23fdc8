/*
 * Keeps a grid of cells with a zero-based cursor and passes changes on to the sink, if there is
 * one. show() cuts text to the room left in the row, put() stores each part and newLine() steps
 * down or scrolls. A colour change affects only cells written or blanked afterwards.
 */
#include "platform/screen.h"

#include <algorithm>

namespace ranklist::platform {

Screen::Screen(ScreenSink* sink) : sink_(sink) {}

Cell Screen::cellOf(unsigned char byte) const {
  return Cell{byte, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

void Screen::clear() {
  for (auto& row : cells_) row.fill(cellOf(' '));
  row_ = 0;
  column_ = 0;
  if (sink_ != nullptr) sink_->clear(foreground_, background_);
}

void Screen::setColours(int foreground, int background) {
  // Keeps the low four bits: 17 becomes 1.
  foreground_ = foreground & 15;
  background_ = background & 15;
  if (sink_ != nullptr) sink_->setColours(foreground_, background_);
}

void Screen::newLine() {
  column_ = 0;
  if (row_ < kTextRows - 1) {
    ++row_;
  } else {
    // Rows 2 to 24 move to 1 to 23; a forward copy works because the target starts before the
    // source.
    std::copy(cells_.begin() + 1, cells_.begin() + kTextRows, cells_.begin());
    cells_[kTextRows - 1].fill(cellOf(' '));
  }
  if (sink_ != nullptr) sink_->lineEnd();
}

// The bytes must fit in the rest of the row; show() cuts them so.
void Screen::put(std::string_view bytes) {
  for (char byte : bytes) {
    cells_[row_][column_] = cellOf(static_cast<unsigned char>(byte));
    ++column_;
  }
  if (sink_ != nullptr) sink_->text(bytes);
}

void Screen::show(std::string_view piece) {
  if (piece.empty()) return;
  // With 70 columns filled, 10 bytes still fit but 11 start the next row.
  if (column_ > 0 && piece.size() > static_cast<std::size_t>(kScreenColumns - column_)) newLine();
  while (!piece.empty()) {
    if (column_ == kScreenColumns) newLine();
    std::size_t room = static_cast<std::size_t>(kScreenColumns - column_);
    put(piece.substr(0, room));
    piece.remove_prefix(std::min(room, piece.size()));
  }
}

void Screen::endLine() { newLine(); }

void Screen::flush() {
  if (sink_ != nullptr) sink_->flush();
}

void Screen::finish() {
  if (sink_ != nullptr) sink_->finish();
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text.push_back(static_cast<char>(cell.byte));
  return text;
}

}  // namespace ranklist::platform
