#pragma once

// Writing out the sorted lines fast. The new order is cut into pieces of whole lines, each of
// which knows where its bytes start in the output (SortedLayout), so pieces can be copied at
// once on several threads, in any order: straight into the file where the host can place them
// there (ReplacementFile::writeSorted), else into a few bounded buffers, which are then handed
// on in order (writeLayout). Memory stays at a few buffers or one mapped window whatever the
// size of the file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "line_table.h"

namespace ranklist::qsort {

// Receives the output piece by piece; the bytes are valid only during the call.
using OutputSink = std::function<void(const char* bytes, std::size_t size)>;

// The sorted file laid out for writing: consecutive pieces of whole lines in their new order
// (the tail, if any, is the last piece), each knowing where its bytes start in the output.
class SortedLayout {
 public:
  // Plans pieces of at most `pieceBytes` (a longer line, or a longer tail, is a piece of its
  // own), on up to `threads` threads.
  SortedLayout(std::string_view data, const LineTable& lines,
               std::span<const std::uint32_t> order, unsigned threads,
               std::size_t pieceBytes = std::size_t{256} << 10);

  std::size_t pieceCount() const { return firsts_.size() - 1; }
  // Where piece `piece` starts in the output; start(pieceCount()) is size().
  std::uint64_t start(std::size_t piece) const { return starts_[piece]; }
  std::uint64_t size() const { return starts_.back(); }
  // Copies piece `piece`, start(piece + 1) - start(piece) bytes, to `to`.
  void copy(std::size_t piece, char* to) const;
  // The bytes of a piece longer than `pieceBytes` (one line, or the tail) where they lie in
  // the data, which can be handed on without a copy; else nullptr.
  const char* direct(std::size_t piece) const;

 private:
  std::string_view data_;
  const LineTable& lines_;
  std::span<const std::uint32_t> order_;
  std::size_t pieceBytes_;
  std::vector<std::size_t> firsts_;   // each piece's first index into order_, then order_.size()
  std::vector<std::uint64_t> starts_;  // each piece's start in the output, then the size
};

// Calls window(first, last) for consecutive runs [first, last) of the layout's pieces that
// cover all of them in order, each run at most `windowBytes` long unless it is one piece.
template <class Window>
void forEachWindow(const SortedLayout& layout, std::size_t windowBytes, Window&& window) {
  std::size_t first = 0;
  while (first < layout.pieceCount()) {
    std::size_t last = first + 1;
    while (last < layout.pieceCount() &&
           layout.start(last + 1) - layout.start(first) <= windowBytes) {
      ++last;
    }
    window(first, last);
    first = last;
  }
}

// Copies the pieces [first, last) of `layout` to `to`, where piece `first` starts at
// to + (start(first) - base), on up to `threads` threads.
void copyPieces(const SortedLayout& layout, std::size_t first, std::size_t last, char* to,
                std::uint64_t base, unsigned threads);

// Hands the layout's bytes to `sink` in order, on the calling thread: runs of pieces of at
// most `windowBytes` copied into buffers (by a helper thread, a few runs ahead, on up to
// `threads` threads), and each direct piece as it lies in the data. For hosts and file
// systems where the bytes are not placed in the file directly. An exception from `sink`
// stops the helper and is passed on.
void writeLayout(const SortedLayout& layout, unsigned threads, std::size_t windowBytes,
                 const OutputSink& sink);

// Sizes of the copying. Lines longer than `directBytes` go to the sink straight from the
// data instead of being copied; a buffer holds at most `chunkBytes` of copied lines.
struct GatherLimits {
  std::size_t chunkBytes = std::size_t{1} << 20;
  std::size_t directBytes = std::size_t{64} << 10;
};

// Hands the sorted file to `sink`, on the calling thread: the lines in `order` (indexes into
// `lines`), then the tail; the same bytes as emitLines (line_table.h), in fewer, larger
// pieces (writeLayout of a SortedLayout on up to `threads` threads).
void gatherLines(std::string_view data, const LineTable& lines,
                 std::span<const std::uint32_t> order, unsigned threads, const OutputSink& sink,
                 const GatherLimits& limits = {});

}  // namespace ranklist::qsort
