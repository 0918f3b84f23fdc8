#pragma once

// How the sorter cuts a file into lines. A line ends at CR LF, and the CR LF belongs to it;
// a lone CR or LF is part of the line's text. A line that starts with byte 26 (the usual
// end-of-file mark) ends the lines to sort: it and everything after it form the tail, kept
// unchanged at the end. A final line without CR LF is also kept in the tail: it stays last,
// as it is, because moving it up would glue it to the line after it, and inventing a CR LF
// for it would change the file's bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "big_memory.h"

namespace ranklist::qsort {

// The end-of-file mark that ends the lines to sort when it starts a line.
inline constexpr char kEndOfFileMark = 26;

// The lines of one file's data. Line i spans the bytes [starts[i], starts[i + 1]) and ends
// with CR LF; the tail runs from starts.back() to the end of the data.
struct LineTable {
  BigVector<std::uint64_t> starts;

  // How many lines there are to sort.
  std::size_t count() const { return starts.size() - 1; }
  // Where the tail begins.
  std::uint64_t tailStart() const { return starts.back(); }
  // The length of line `i` without its CR LF, the part that keys look at.
  std::uint64_t textLength(std::size_t i) const { return starts[i + 1] - starts[i] - 2; }
};

// Cuts `data` into lines by the rules above, on up to `threads` threads for large data.
// Never fails but for std::bad_alloc; empty data gives no lines.
LineTable splitLines(std::string_view data, unsigned threads = 1);

// Hands the sorted file to `sink(const char* bytes, std::size_t size)` piece by piece: the
// lines in `order` (indexes into `lines`), then the tail. Lines that stay next to each other
// go out as one piece.
template <class Sink>
void emitLines(std::string_view data, const LineTable& lines, std::span<const std::uint32_t> order,
               Sink&& sink);

// ---- Inline implementation ----

template <class Sink>
void emitLines(std::string_view data, const LineTable& lines, std::span<const std::uint32_t> order,
               Sink&& sink) {
  std::uint64_t pieceStart = 0;
  std::uint64_t pieceEnd = 0;
  for (std::uint32_t line : order) {
    if (lines.starts[line] != pieceEnd) {
      if (pieceEnd != pieceStart) sink(data.data() + pieceStart, pieceEnd - pieceStart);
      pieceStart = lines.starts[line];
    }
    pieceEnd = lines.starts[line + 1];
  }
  if (pieceEnd != pieceStart) sink(data.data() + pieceStart, pieceEnd - pieceStart);
  const std::uint64_t tail = lines.tailStart();
  if (tail != data.size()) sink(data.data() + tail, data.size() - tail);
}

}  // namespace ranklist::qsort
