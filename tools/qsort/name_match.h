#pragma once

// Which folder entry a written file name means: the entry of exactly that name, else one whose
// name equals it with a-z taken as A-Z (the first in byte order among several), the rule
// ranklist finds its files by. Nothing else is folded or cut: "usertemp.prnold" is never
// "USERTEMP.PRN".

#include <string>
#include <string_view>
#include <vector>

#include "platform/letter_case.h"

namespace ranklist::qsort {

// The entry of `entries` that `wanted` means, or nullptr when none does.
inline const std::string* matchingEntry(std::string_view wanted,
                                        const std::vector<std::string>& entries) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == wanted) return &entry;
    if (platform::equalIgnoringCase(entry, wanted) && (best == nullptr || entry < *best))
      best = &entry;
  }
  return best;
}

}  // namespace ranklist::qsort
