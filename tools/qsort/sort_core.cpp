#include "sort_core.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <utility>

#include "parallel.h"

namespace ranklist::qsort {
namespace {

// How the sort runs: one sweep over the lines counts the digit values that occur in each
// key column. Each column's digit is then replaced by its rank among the values that occur,
// and the ranks of consecutive columns are packed, mixed-radix, into one 64-bit word per
// line together with the line number in the low bits. Sorting those words on their key
// bits with an 11-bit LSD radix sort moves 8 bytes a line and never looks back at the file.
// Keys too wide for one word take several words, least significant word first.

// Digit values: 0 for a column past the end of the line, 1 + the byte otherwise.
constexpr std::size_t kDigitValues = 257;
constexpr unsigned kMaxRadixBits = 11;
// Key columns counted in one sweep; bounds the counting tables for very wide keys.
constexpr std::size_t kBatchColumns = 64;
// Below this many lines a thread costs more than it saves.
constexpr std::size_t kLinesPerPart = std::size_t{1} << 16;

using Histogram = std::array<std::uint32_t, kDigitValues>;

struct Column {
  std::uint32_t index;
  Direction direction;
};

// A column inside a packed word: what each digit value adds to the word.
struct PackedColumn {
  Column column;
  std::array<std::uint64_t, kDigitValues> weight;
};

// Consecutive key columns packed into `bits` bits.
struct Word {
  std::vector<PackedColumn> columns;
  unsigned bits = 0;
};

unsigned digitOf(const Column& column, const unsigned char* text, std::uint64_t length) {
  const unsigned digit = column.index < length ? text[column.index] + 1u : 0u;
  return column.direction == Direction::kDescending ? kDigitValues - 1 - digit : digit;
}

std::uint64_t longestText(const LineTable& lines, unsigned threads) {
  const std::size_t parts = partCount(lines.count(), kLinesPerPart, threads);
  std::vector<std::uint64_t> longest(parts, 0);
  forEachPart(lines.count(), parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      longest[part] = std::max(longest[part], lines.textLength(i));
    }
  });
  return *std::max_element(longest.begin(), longest.end());
}

// The key columns, most significant first. A column past every line's end cannot separate
// lines, nor can one that an earlier key already compared (tied lines agree on it).
std::vector<Column> keyColumns(std::span<const Key> keys, std::uint64_t longest) {
  std::vector<Column> columns;
  std::vector<bool> seen(longest, false);
  for (const Key& key : keys) {
    const std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t{key.column} + key.length, longest);
    for (std::uint64_t c = key.column; c < end; ++c) {
      if (seen[c]) continue;
      seen[c] = true;
      columns.push_back(Column{static_cast<std::uint32_t>(c), key.direction});
    }
  }
  return columns;
}

// How often each digit value occurs in each column.
std::vector<Histogram> countDigits(std::string_view data, const LineTable& lines,
                                   const std::vector<Column>& columns, unsigned threads) {
  const std::size_t parts = partCount(lines.count(), kLinesPerPart, threads);
  std::vector<std::vector<Histogram>> counts(parts, std::vector<Histogram>(columns.size()));
  forEachPart(lines.count(), parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const auto* text = reinterpret_cast<const unsigned char*>(data.data() + lines.starts[i]);
      for (std::size_t j = 0; j < columns.size(); ++j) {
        ++counts[part][j][digitOf(columns[j], text, lines.textLength(i))];
      }
    }
  });
  for (std::size_t part = 1; part < parts; ++part) {
    for (std::size_t j = 0; j < columns.size(); ++j) {
      for (std::size_t v = 0; v < kDigitValues; ++v) counts[0][j][v] += counts[part][j][v];
    }
  }
  return std::move(counts[0]);
}

// Groups the columns that separate lines into words of at most `capacityBits` bits.
std::vector<Word> packColumns(const std::vector<Column>& columns,
                              const std::vector<Histogram>& counts, unsigned capacityBits) {
  std::vector<Word> words;
  std::uint64_t span = 1;  // how many values the last word's columns can take together
  for (std::size_t j = 0; j < columns.size(); ++j) {
    PackedColumn packed{columns[j], {}};
    std::uint64_t used = 0;
    for (std::size_t v = 0; v < kDigitValues; ++v) {
      packed.weight[v] = used;
      if (counts[j][v] != 0) ++used;
    }
    if (used < 2) continue;
    if (words.empty() || span > (std::uint64_t{1} << capacityBits) / used) {
      words.emplace_back();
      span = 1;
    }
    // Shift the earlier, more significant columns of the word up by this column's range.
    for (PackedColumn& earlier : words.back().columns) {
      for (std::uint64_t& weight : earlier.weight) weight *= used;
    }
    words.back().columns.push_back(packed);
    span *= used;
    words.back().bits = static_cast<unsigned>(std::bit_width(span - 1));
  }
  return words;
}

std::uint64_t wordOf(const Word& word, std::string_view data, const LineTable& lines,
                     std::size_t line) {
  const auto* text = reinterpret_cast<const unsigned char*>(data.data() + lines.starts[line]);
  const std::uint64_t length = lines.textLength(line);
  std::uint64_t value = 0;
  for (const PackedColumn& packed : word.columns) {
    value += packed.weight[digitOf(packed.column, text, length)];
  }
  return value;
}

// One stable counting pass over the digit at bit `shift` of width `bits`, from `from` into
// `to`. Each part counts its own slice so that all parts can scatter at once. Returns false,
// moving nothing, when all items have the same digit.
bool radixPass(std::span<const std::uint64_t> from, std::span<std::uint64_t> to, unsigned shift,
               unsigned bits, unsigned threads) {
  const std::size_t n = from.size();
  const std::size_t buckets = std::size_t{1} << bits;
  const std::uint64_t mask = buckets - 1;
  const std::size_t parts = partCount(n, kLinesPerPart, threads);
  std::vector<std::vector<std::size_t>> next(parts, std::vector<std::size_t>(buckets, 0));
  forEachPart(n, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) ++next[part][(from[i] >> shift) & mask];
  });
  for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
    std::size_t total = 0;
    for (std::size_t part = 0; part < parts; ++part) total += next[part][bucket];
    if (total == n) return false;
    if (total != 0) break;
  }
  std::size_t position = 0;
  for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
    for (std::size_t part = 0; part < parts; ++part) {
      position += std::exchange(next[part][bucket], position);
    }
  }
  forEachPart(n, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    std::size_t* slot = next[part].data();
    for (std::size_t i = first; i < last; ++i) to[slot[(from[i] >> shift) & mask]++] = from[i];
  });
  return true;
}

// Sorts `items` stably on their bits [lowBit, lowBit + bits), using `spare` of equal size.
void radixSort(std::span<std::uint64_t>& items, std::span<std::uint64_t>& spare, unsigned lowBit,
               unsigned bits, unsigned threads) {
  const unsigned passes = (bits + kMaxRadixBits - 1) / kMaxRadixBits;
  const unsigned digitBits = (bits + passes - 1) / passes;
  for (unsigned shift = lowBit; shift < lowBit + bits; shift += digitBits) {
    if (radixPass(items, spare, shift, std::min(digitBits, lowBit + bits - shift), threads)) {
      std::swap(items, spare);
    }
  }
}

}  // namespace

BigVector<std::uint32_t> sortLines(std::string_view data, const LineTable& lines,
                                   std::span<const Key> keys, unsigned threads) {
  const std::size_t n = lines.count();
  const std::vector<Column> columns =
      n < 2 ? std::vector<Column>{} : keyColumns(keys, longestText(lines, threads));
  const auto lineBits = static_cast<unsigned>(std::bit_width(n));
  const std::uint64_t lineMask = (std::uint64_t{1} << lineBits) - 1;
  const std::size_t parts = partCount(n, kLinesPerPart, threads);
  // Left uninitialised: the parts write every item before it is read, and touching the
  // pages first on many threads is faster than zeroing them on one.
  BigVector<std::uint64_t> buffers;
  std::span<std::uint64_t> items;
  std::span<std::uint64_t> spare;

  // Least significant columns first, a batch at a time to bound the counting tables.
  for (std::size_t end = columns.size(), begin = 0; end > 0; end = begin) {
    begin = end > kBatchColumns ? end - kBatchColumns : 0;
    const std::vector<Column> batch(columns.begin() + begin, columns.begin() + end);
    const std::vector<Word> words =
        packColumns(batch, countDigits(data, lines, batch, threads), 64 - lineBits);
    for (std::size_t w = words.size(); w-- > 0;) {
      const Word& word = words[w];
      if (buffers.empty()) {
        buffers.resize(2 * n);
        items = std::span(buffers.data(), n);
        spare = std::span(buffers.data() + n, n);
        forEachPart(n, parts, [&](std::size_t, std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i) {
            items[i] = wordOf(word, data, lines, i) << lineBits | i;
          }
        });
      } else {
        // Keep the order so far and put this word's value above each line number.
        forEachPart(n, parts, [&](std::size_t, std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i) spare[i] = wordOf(word, data, lines, i);
        });
        forEachPart(n, parts, [&](std::size_t, std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i) {
            const std::uint64_t line = items[i] & lineMask;
            items[i] = spare[line] << lineBits | line;
          }
        });
      }
      radixSort(items, spare, lineBits, word.bits, threads);
    }
  }

  BigVector<std::uint32_t> order(n);
  if (buffers.empty()) {
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    return order;
  }
  forEachPart(n, parts, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      order[i] = static_cast<std::uint32_t>(items[i] & lineMask);
    }
  });
  return order;
}

std::string sortedText(std::string_view data, std::span<const Key> keys, unsigned threads) {
  const LineTable lines = splitLines(data, threads);
  const BigVector<std::uint32_t> order = sortLines(data, lines, keys, threads);
  std::string out;
  out.reserve(data.size());
  emitLines(data, lines, order,
            [&](const char* bytes, std::size_t size) { out.append(bytes, size); });
  return out;
}

}  // namespace ranklist::qsort
