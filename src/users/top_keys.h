#pragma once
// The greatest sort keys among the work lines the scan writes, one set per sort pass, kept
// as the lines are made. A pass then knows what its twenty lines read back must reach: a
// sorter that sorts smallest first gives twenty lines in order wherever twenty users share
// the smallest count, and only these keys tell them from the top.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "users/work_file_format.h"

namespace ranklist::users {

// How many keys are kept: the lines a pass reads back.
inline constexpr std::size_t kTopKeysKept = 20;

// The `kSortKeyLength` bytes of a work line (as the text-line rule reads it, without CR LF)
// from `column` (from 1): fewer where the line ends inside them, none where it ends before.
// Keys order as the bundled sorter orders them: byte by byte as unsigned values, a column
// past the line's end below every byte (so a key that is a prefix of another is smaller).
std::string_view workLineKey(std::string_view line, std::size_t column);

// The greatest keys of one pass, greatest first, equal keys each kept.
class TopKeys {
 public:
  explicit TopKeys(std::size_t column) : column_(column) {}

  // Takes the key of a work line as written, CR LF included or not. Most lines end at the
  // first comparison, so it is made here, on the key packed into one number.
  void add(std::string_view line) {
    if (line.ends_with("\r\n")) line.remove_suffix(2);
    const std::uint64_t key = packed(workLineKey(line, column_));
    if (size_ == kTopKeysKept && key <= keys_[kTopKeysKept - 1]) return;
    insert(key);
  }

  std::size_t column() const { return column_; }
  std::size_t size() const { return size_; }
  // The k-th greatest (from 0; k < size()).
  std::string key(std::size_t k) const;

 private:
  // A key as one number that orders as the key does: each byte b as b + 1 in nine bits,
  // the first the highest, a byte past the key's end as 0.
  static std::uint64_t packed(std::string_view key) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kSortKeyLength; ++i) {
      value = value << 9 | (i < key.size() ? static_cast<unsigned char>(key[i]) + 1u : 0u);
    }
    return value;
  }
  void insert(std::uint64_t key);

  std::size_t column_;
  std::size_t size_ = 0;
  std::array<std::uint64_t, kTopKeysKept> keys_{};
};

// The top keys of the three sort passes' columns, as the scan found them.
struct ScanTops {
  std::array<TopKeys, 3> passes{TopKeys(kCallsKeyColumn), TopKeys(kUploadsKeyColumn),
                                TopKeys(kDownloadsKeyColumn)};

  void add(std::string_view line) {
    for (TopKeys& pass : passes) pass.add(line);
  }
  // The pass keyed on `column`; nullptr for a column no pass keys on.
  const TopKeys* forColumn(std::size_t column) const;
};

// Inline implementation

inline std::string_view workLineKey(std::string_view line, std::size_t column) {
  if (column > line.size()) return std::string_view();
  return line.substr(column - 1, kSortKeyLength);
}

}  // namespace ranklist::users
