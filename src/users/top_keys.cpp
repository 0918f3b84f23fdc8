/*
 * Keeps the greatest packed keys in descending order and unpacks them to bytes for comparison.
 */
#include "users/top_keys.h"

#include <algorithm>

namespace ranklist::users {

void TopKeys::insert(std::uint64_t key) {
  // When the set is full this is the last slot, so the smallest key drops out.
  std::size_t at = std::min(size_, kTopKeysKept - 1);
  while (at > 0 && keys_[at - 1] < key) {
    keys_[at] = keys_[at - 1];
    --at;
  }
  keys_[at] = key;
  size_ = std::min(size_ + 1, kTopKeysKept);
}

std::string TopKeys::key(std::size_t k) const {
  std::string bytes;
  for (std::size_t i = kSortKeyLength; i-- > 0;) {
    const auto byte = static_cast<unsigned>(keys_[k] >> (9 * i) & 0x1FF);
    // Zero means past the key's end; a real byte 0 is packed as 1.
    if (byte == 0) break;
    bytes += static_cast<char>(byte - 1);
  }
  return bytes;
}

const TopKeys* ScanTops::forColumn(std::size_t column) const {
  for (const TopKeys& pass : passes) {
    if (pass.column() == column) return &pass;
  }
  return nullptr;
}

}  // namespace ranklist::users
