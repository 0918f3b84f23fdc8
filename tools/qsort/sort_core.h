#pragma once

// The sort of the bundled sorter: a stable least-significant-digit radix sort of a file's
// lines on fixed-column keys. Each key column is one digit of 257 values: the 256 byte
// values compared unsigned, and one below them all for a column past the end of a short
// line. A descending key reverses the digit values, so equal keys keep their input order
// in both directions. The time is linear in the lines times the key columns; columns past
// the end of the longest line are skipped, and so is any column where all lines agree.
// The extra memory is 20 bytes a line.
//
// Use: lines = splitLines(data); order = sortLines(data, lines, keys); then emitLines()
// (line_table.h) or, faster on large files, gatherLines() (sorted_output.h) hands out the
// result. Nothing here touches files.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "line_table.h"
#include "sort_key.h"

namespace ranklist::qsort {

// The most lines sortLines takes (line numbers are 32-bit to keep the index small).
inline constexpr std::size_t kMaxLines = std::numeric_limits<std::uint32_t>::max();

// Returns the sorted order of `lines` (cut from `data` by splitLines): element k is the
// index of the line that goes k-th. The first key decides; ties go to the next key, and
// lines equal on all keys keep their input order. Up to `threads` threads share the work
// on large inputs. The caller keeps lines.count() <= kMaxLines. Throws std::bad_alloc when
// memory runs out.
BigVector<std::uint32_t> sortLines(std::string_view data, const LineTable& lines,
                                   std::span<const Key> keys, unsigned threads = 1);

// Sorts a whole file's contents in memory and returns the new contents: splitLines,
// sortLines and emitLines in one call.
std::string sortedText(std::string_view data, std::span<const Key> keys, unsigned threads = 1);

}  // namespace ranklist::qsort
