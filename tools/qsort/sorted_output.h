#pragma once

// Writing out the sorted lines fast: helper threads copy the lines, in their new order, into
// a few bounded buffers while the calling thread hands the filled buffers on, in order. So
// the scattered reads of the lines overlap with the writing, and memory stays at a few
// buffers whatever the size of the file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "line_table.h"

namespace ranklist::qsort {

// Receives the output piece by piece; the bytes are valid only during the call.
using OutputSink = std::function<void(const char* bytes, std::size_t size)>;

// Sizes of the copying. Lines longer than `directBytes` go to the sink straight from the
// data instead of being copied; a buffer holds at most `chunkBytes` of copied lines.
struct GatherLimits {
  std::size_t chunkBytes = std::size_t{1} << 20;
  std::size_t directBytes = std::size_t{64} << 10;
};

// Hands the sorted file to `sink`, on the calling thread: the lines in `order` (indexes into
// `lines`), then the tail; the same bytes as emitLines (line_table.h), in fewer, larger
// pieces. Uses up to `threads` - 1 helper threads and 2 buffers per helper. An exception from
// `sink` stops the helpers and is rethrown.
void gatherLines(std::string_view data, const LineTable& lines,
                 std::span<const std::uint32_t> order, unsigned threads, const OutputSink& sink,
                 const GatherLimits& limits = {});

}  // namespace ranklist::qsort
