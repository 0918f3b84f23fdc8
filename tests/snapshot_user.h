#pragma once
// A user of a history snapshot as the history tests write them: the record number, the name
// padded with blanks to its 31 bytes, and the three counts.

#include <algorithm>
#include <cstdint>
#include <string>

#include "history/snapshot.h"

namespace ranklist::testing {

inline history::SnapshotUser snapshotUser(std::uint32_t record, const std::string& name,
                                          history::Counts counts) {
  history::SnapshotUser user;
  user.record = record;
  user.name.fill(' ');
  std::copy(name.begin(), name.end(), user.name.begin());
  user.counts = counts;
  return user;
}

}  // namespace ranklist::testing
