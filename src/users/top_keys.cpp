#include "users/top_keys.h"

#include <algorithm>
#include <cstring>

namespace ranklist::users {

std::string_view workLineKey(std::string_view line, std::size_t column) {
  if (column > line.size()) return std::string_view();
  return line.substr(column - 1, kSortKeyLength);
}

void TopKeys::add(std::string_view line) {
  if (line.ends_with("\r\n")) line.remove_suffix(2);
  // string_view compares as unsigned bytes (char_traits<char>), a prefix below anything
  // longer: the sorter's order exactly.
  const std::string_view key = workLineKey(line, column_);
  if (size_ == kTopKeysKept && key <= this->key(size_ - 1)) return;  // most lines end here
  std::size_t at = std::min(size_, kTopKeysKept - 1);
  while (at > 0 && this->key(at - 1) < key) {
    keys_[at] = keys_[at - 1];
    --at;
  }
  if (!key.empty()) std::memcpy(keys_[at].bytes.data(), key.data(), key.size());
  keys_[at].size = static_cast<std::uint8_t>(key.size());
  size_ = std::min(size_ + 1, kTopKeysKept);
}

const TopKeys* ScanTops::forColumn(std::size_t column) const {
  for (const TopKeys& pass : passes) {
    if (pass.column() == column) return &pass;
  }
  return nullptr;
}

}  // namespace ranklist::users
