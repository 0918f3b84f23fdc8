#pragma once
// The greatest sort keys among the work lines the scan writes, one set per sort pass, kept
// as the lines are made. A pass then knows what its twenty lines read back must reach: a
// sorter that sorts smallest first gives twenty lines in order wherever twenty users share
// the smallest count, and only these keys tell them from the top.

#include <array>
#include <cstddef>
#include <cstdint>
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

  // Takes the key of a work line as written, CR LF included or not.
  void add(std::string_view line);

  std::size_t column() const { return column_; }
  std::size_t size() const { return size_; }
  // The k-th greatest (from 0; k < size()).
  std::string_view key(std::size_t k) const {
    return std::string_view(keys_[k].bytes.data(), keys_[k].size);
  }

 private:
  struct Key {
    std::array<char, kSortKeyLength> bytes{};
    std::uint8_t size = 0;
  };
  std::size_t column_;
  std::size_t size_ = 0;
  std::array<Key, kTopKeysKept> keys_{};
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

}  // namespace ranklist::users
