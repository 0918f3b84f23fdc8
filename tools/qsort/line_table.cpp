#include "line_table.h"

#include <algorithm>
#include <cstring>

#include "parallel.h"

namespace ranklist::qsort {
namespace {

// Below this many bytes a thread costs more than it saves.
constexpr std::size_t kBytesPerPart = std::size_t{4} << 20;

// Calls found(start) for each line start after a CR LF ending in [first, last). An LF ends
// a line exactly when a CR stands right before it (no CR can belong to two line ends), so
// each part of the data can be searched without knowing what came before it.
template <class Found>
void forEachLineEnd(std::string_view data, std::size_t first, std::size_t last, Found&& found) {
  const char* const begin = data.data();
  const char* at = begin + first;
  const char* const end = begin + last;
  while (at != end) {
    const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (lf == nullptr) return;
    at = static_cast<const char*>(lf) + 1;
    const auto start = static_cast<std::size_t>(at - begin);
    if (start >= 2 && begin[start - 2] == '\r') found(std::uint64_t{start});
  }
}

// How many line ends forEachLineEnd finds in [first, last): the LFs with a CR before them.
// Plain loops over the bytes, which the compiler turns into vector code; each counts at
// most 255 bytes into one byte, so the vector code adds bytes instead of widening every
// comparison to 64 bits (3 times faster on a file in memory).
std::size_t countLineEnds(std::string_view data, std::size_t first, std::size_t last) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t count = 0;
  for (std::size_t at = std::max<std::size_t>(first, 1); at < last;) {
    const std::size_t end = std::min<std::size_t>(last, at + 255);
    std::uint8_t inRun = 0;
    for (; at < end; ++at) {
      inRun += static_cast<std::uint8_t>((bytes[at] == '\n') & (bytes[at - 1] == '\r'));
    }
    count += inRun;
  }
  return count;
}

}  // namespace

LineTable splitLines(std::string_view data, unsigned threads) {
  const std::size_t parts = partCount(data.size(), kBytesPerPart, threads);
  // First count the line ends in each part, then fill them in place: no merging of lists.
  std::vector<std::size_t> firstOfPart(parts + 1, 0);
  forEachPart(data.size(), parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    firstOfPart[part + 1] = countLineEnds(data, first, last);
  });
  for (std::size_t part = 0; part < parts; ++part) firstOfPart[part + 1] += firstOfPart[part];

  LineTable lines;
  lines.starts.resize(firstOfPart[parts] + 1);
  // The first line in each part that starts with the end-of-file mark; none: the tail.
  const std::size_t none = lines.starts.size() - 1;
  std::vector<std::size_t> markAt(parts, none);
  if (!data.empty() && data[0] == kEndOfFileMark) markAt[0] = 0;
  forEachPart(data.size(), parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    std::size_t next = firstOfPart[part] + 1;
    forEachLineEnd(data, first, last, [&](std::uint64_t start) {
      if (markAt[part] == none && start < data.size() && data[start] == kEndOfFileMark) {
        markAt[part] = next;
      }
      lines.starts[next++] = start;
    });
  });
  lines.starts[0] = 0;
  lines.starts.resize(*std::min_element(markAt.begin(), markAt.end()) + 1);
  return lines;
}

}  // namespace ranklist::qsort
