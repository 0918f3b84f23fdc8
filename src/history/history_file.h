#pragma once
// The history file's bytes (history/history_format.h): snapshots written
// oldest first, each against the one before it, read back in the same order,
// and the night's update that adds today's snapshot and thins the old ones.
// Nothing here touches a file: the run hands in the bytes it read and writes
// the bytes it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "history/snapshot.h"

namespace ranklist::history {

// Encodes snapshots, oldest first, into a history file.
class HistoryWriter {
 public:
  HistoryWriter();
  // Adds `snapshot`, dated after every snapshot added before it.
  void append(const Snapshot& snapshot);
  // The whole file; the writer is spent.
  std::string finish();

 private:
  std::string bytes_;
  Snapshot previous_;
  std::uint32_t count_ = 0;
};

// Reads the snapshots of a history file in order, handing each to `visit`
// once the whole file is known to be sound (so nothing is handed from a
// damaged one). Returns why the file is not a history this version can read,
// naming the field ("the checksum of snapshot 3 (2026-12-30) does not match"),
// or an empty text.
std::string readHistory(std::string_view bytes,
                        const std::function<void(std::size_t, const Snapshot&)>& visit);

// The dates of a history file's snapshots, oldest first, after the same
// checks as readHistory; `problem` is set where they fail.
std::vector<platform::Date> snapshotDates(std::string_view bytes, std::string& problem);

// The night's update of a history.
struct HistoryUpdate {
  std::string problem;  // why the old file cannot be used; then nothing below is set
  std::string bytes;    // the new file
  // Shared where both are the same snapshot, as they often are.
  std::shared_ptr<const Snapshot> previous;    // the newest snapshot dated before today
  std::shared_ptr<const Snapshot> periodBase;  // asked for: the newest at least `periodDays` old,
                                               // else the oldest dated before today
};

// Adds `today` to the history `old` (empty: none yet), replacing a snapshot of
// the same date, and keeps what history_format.h says is kept. `periodDays`,
// where given, chooses periodBase.
HistoryUpdate updateHistory(std::string_view old, const Snapshot& today,
                            std::optional<int> periodDays);

// Whether a snapshot dated `date` is kept on `today`, `firstOfMonth` saying
// that no snapshot before it in the history falls in its month.
bool keptOn(platform::Date today, platform::Date date, bool firstOfMonth);

}  // namespace ranklist::history
