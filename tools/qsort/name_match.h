#pragma once

// Which folder entry a written file name means: the entry of exactly that name, else one whose
// name equals it with a-z taken as A-Z (the first in byte order among several), the rule
// ranklist finds its files by. Nothing else is folded or cut: "usertemp.prnold" is never
// "USERTEMP.PRN".

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ranklist::qsort {

// `a` and `b` are equal with a-z taken as A-Z (bytes above 127 only equal themselves).
inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

// The entry of `entries` that `wanted` means, or nullptr when none does.
inline const std::string* matchingEntry(std::string_view wanted,
                                        const std::vector<std::string>& entries) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == wanted) return &entry;
    if (equalIgnoringCase(entry, wanted) && (best == nullptr || entry < *best)) best = &entry;
  }
  return best;
}

}  // namespace ranklist::qsort
