/*
 * Finds the user record behind each printed ranking entry, and the count stored there for that
 * table. The matcher first indexes the printed entries by their work line; each record offered is
 * then turned into the same form of line and looked up, so the match rests on equal text. The user
 * file is read once from start to end, and that order matters, because records with equal lines
 * are given the waiting rows first come, first served.
 */
#include "bulletin/entry_records.h"

#include <algorithm>

#include "runtime/locations.h"
#include "users/user_record_layout.h"
#include "users/work_line.h"

namespace ranklist::bulletin {

namespace {

constexpr int kUsersNumber = 3;

// Where each table's count is stored in a record, in the order of the tables.
constexpr std::size_t kCountOffsets[] = {users::kCallsOffset, users::kUploadsOffset,
                                         users::kDownloadsOffset};
// Checks only the number of offsets; their order must be kept in step with the tables by hand.
static_assert(std::size(kCountOffsets) == std::tuple_size_v<ranking::Rankings>);

// A work line as the ranking read it back: without its CR LF, and without the bytes 0 that
// the text-line rule drops.
std::string asReadBack(std::string line) {
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
  return line;
}

}  // namespace

// One line may be wanted by several tables, and by several rows of one table. If rows 2 and 5 of
// table 0 hold the same line, it gets one Wanted with rows {2, 5}, in ascending order.
EntryMatcher::EntryMatcher(const config::Configuration& config, const ranking::Rankings& rankings)
    : config_(config), rankings_(rankings) {
  for (std::size_t table = 0; table < rankings.size(); ++table) {
    for (int row = 0; row < kPrintedRows; ++row) {
      std::vector<Wanted>& forLine = wanted_[rankings[table][row].line];
      auto same = std::find_if(forLine.begin(), forLine.end(),
                               [&](const Wanted& w) { return w.table == table; });
      if (same == forLine.end()) same = forLine.insert(forLine.end(), Wanted{table, {}, 0});
      same->rows.push_back(row);
    }
  }
}

void EntryMatcher::offer(const users::UserRecord& record, std::uint64_t number) {
  if (!users::qualifies(record, config_.excludedName)) return;
  // Cleared first because appendWorkLine adds to what the string already holds.
  line_.clear();
  users::appendWorkLine(line_, record);
  const auto found = wanted_.find(asReadBack(line_));
  if (found == wanted_.end()) return;
  for (Wanted& wanted : found->second) {
    // Once its rows are used up, further records with the same line get nothing: with rows {2, 5},
    // a third equal record is passed over.
    if (wanted.taken == wanted.rows.size()) continue;
    const int row = wanted.rows[wanted.taken++];
    const std::size_t offset = kCountOffsets[wanted.table];
    found_[wanted.table][row] = EntryRecord{
        number,
        static_cast<std::uint16_t>(static_cast<unsigned char>(record.bytes[offset]) |
                                   static_cast<unsigned char>(record.bytes[offset + 1]) << 8)};
  }
}

EntryRecords findEntryRecords(platform::FileTable& files, const config::Configuration& config,
                              const ranking::Rankings& rankings) {
  EntryMatcher matcher(config, rankings);
  files.openRecords(kUsersNumber, config.userFilePath, loc::kDataUserFile);
  // The division drops an incomplete record at the end, and an empty file gives 0, so no row is
  // matched.
  const std::uint64_t records = files.length(kUsersNumber, loc::kDataUserFile) / users::kRecordSize;
  users::UserRecord record;
  for (std::uint64_t index = 0; index < records; ++index) {
    files.readRecord(kUsersNumber, index, record.bytes, loc::kDataUserFile);
    // Reading counts records from 0, but the number kept for an entry counts from 1.
    matcher.offer(record, index + 1);
  }
  files.close(kUsersNumber, loc::kDataUserFile);
  return matcher.found();
}

}  // namespace ranklist::bulletin
