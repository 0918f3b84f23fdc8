// The bundled sorter's core over arbitrary files and keys, against a plain
// restatement: cut the file into CR LF lines (a line starting with byte 26,
// and a last line without CR LF, stay in the tail), std::stable_sort them by
// the keys (a column past a line's end below every byte; "-" greatest
// first), and join them. The result must be the same bytes, whether made by
// sortedText() (flags bit 7) or by sortLines() and gatherLines() with small
// buffers, on one or more threads. Equal bytes mean: a permutation of the lines, in key
// order, equal keys in input order.
//
// Input: [flags] then, when flags bit 0 is clear, [key count] and 2 bytes a
// key; when set, [length] and that many bytes of NUL-separated arguments for
// the command-line parser. The rest is the file.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "fuzz/fuzz_check.h"
#include "sort_core.h"
#include "sorted_output.h"

namespace {

using ranklist::qsort::Direction;
using ranklist::qsort::Key;

struct Cut {
  std::vector<std::string_view> lines;  // each with its CR LF
  std::string_view tail;
};

FUZZ_UNTRACED Cut cutLines(std::string_view data) {
  Cut cut;
  std::size_t at = 0;
  while (at < data.size() && data[at] != '\x1a') {
    const std::size_t end = data.find("\r\n", at);
    if (end == std::string_view::npos) break;
    cut.lines.push_back(data.substr(at, end + 2 - at));
    at = end + 2;
  }
  cut.tail = data.substr(at);
  return cut;
}

// -1 when line a goes before line b on `key`, 1 when after, 0 when tied.
FUZZ_UNTRACED int compareOn(const Key& key, std::string_view a, std::string_view b) {
  const std::uint64_t textA = a.size() - 2;
  const std::uint64_t textB = b.size() - 2;
  const std::uint64_t last =
      std::min<std::uint64_t>(std::uint64_t{key.column} + key.length, std::max(textA, textB));
  for (std::uint64_t column = key.column; column < last; ++column) {
    const int digitA = column < textA ? static_cast<unsigned char>(a[column]) : -1;
    const int digitB = column < textB ? static_cast<unsigned char>(b[column]) : -1;
    if (digitA != digitB) {
      const int order = digitA < digitB ? -1 : 1;
      return key.direction == Direction::kDescending ? -order : order;
    }
  }
  return 0;
}

FUZZ_UNTRACED std::string expectedSort(std::string_view data, const std::vector<Key>& keys) {
  Cut cut = cutLines(data);
  std::stable_sort(cut.lines.begin(), cut.lines.end(), [&](std::string_view a, std::string_view b) {
    for (const Key& key : keys) {
      if (int order = compareOn(key, a, b); order != 0) return order < 0;
    }
    return false;
  });
  std::string out;
  for (std::string_view line : cut.lines) out += line;
  return out += cut.tail;
}

// Keys from 2 bytes each: small columns and lengths mostly, now and then a
// key that reaches the last column there is.
std::vector<Key> binaryKeys(ranklist::fuzz::InputReader& input) {
  std::vector<Key> keys(1 + input.byte() % 4);
  for (Key& key : keys) {
    const std::uint8_t place = input.byte();
    const std::uint8_t span = input.byte();
    key.direction = place & 0x40 ? Direction::kDescending : Direction::kAscending;
    key.length = span & 0x80 ? 0xFFFF0000u + span : 1u + (span & 0x07);
    key.column = place & 0x80 ? 0xFFFFFFFFu - key.length : place & 0x3f;
  }
  return keys;
}

// Keys through the command-line parser; false when it refuses the arguments.
bool parsedKeys(ranklist::fuzz::InputReader& input, std::vector<Key>& keys) {
  const std::string_view text = input.bytes(input.byte());
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const ranklist::qsort::CommandLine line = ranklist::qsort::parseCommandLine(args);
  if (!line.error.empty()) return false;
  FUZZ_CHECK(!line.file.empty() && !line.keys.empty());
  for (const Key& key : line.keys) {
    FUZZ_CHECK(key.length >= 1 && std::uint64_t{key.column} + key.length <= 0x100000000u);
    // A key written back the usual way reads as the same key.
    const std::string written =
        std::string("/") + (key.direction == Direction::kDescending ? "-" : "") +
        std::to_string(key.column + 1ull) + ":" + std::to_string(key.length);
    Key again;
    FUZZ_CHECK(ranklist::qsort::parseKey(written, again) && again == key);
  }
  keys = line.keys;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ranklist::fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.byte();
  std::vector<Key> keys;
  if (flags & 1) {
    if (!parsedKeys(input, keys)) return 0;
  } else {
    keys = binaryKeys(input);
  }
  const unsigned threads = (flags & 0x70) == 0x70 ? 2 + ((flags >> 3) & 1) : 1;
  const std::string_view file = input.rest();

  const std::string expected = expectedSort(file, keys);
  if (flags & 0x80) {
    FUZZ_CHECK(ranklist::qsort::sortedText(file, keys, threads) == expected);
    return 0;
  }
  const ranklist::qsort::LineTable lines = ranklist::qsort::splitLines(file, threads);
  const auto order = ranklist::qsort::sortLines(file, lines, keys, threads);
  FUZZ_CHECK(order.size() == lines.count());
  std::string gathered;
  const ranklist::qsort::GatherLimits small{1 + (flags >> 1 & 7) * 16u, 1 + (flags >> 4 & 3) * 8u};
  ranklist::qsort::gatherLines(
      file, lines, order, threads,
      [&](const char* bytes, std::size_t count) { gathered.append(bytes, count); }, small);
  FUZZ_CHECK(gathered == expected);
  return 0;
}
