#pragma once
// The user record behind each printed entry, for the data (--json): the work file holds no
// record number and shows a stored count above 32767 as its last digits, so the data finds
// each entry's record again by its work line.
//
// The user file is read once more, after the sorts: each qualifying record's work line is
// made as the scan makes it, and an entry is the record whose line it is. Equal lines (two
// users of one name, extra text and counts) are taken in record order, as a stable sort
// leaves them. An entry whose line no record gives (the board wrote the file meanwhile, or
// a sorter added a line of its own) has no record.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bulletin/bulletin_texts.h"
#include "config/configuration.h"
#include "platform/file_table.h"
#include "ranking/ranking_table.h"
#include "users/user_record.h"

namespace ranklist::bulletin {

struct EntryRecord {
  std::uint64_t number = 0;  // the record's number in the user file, from 1
  std::uint16_t stored = 0;  // the table's count as stored (0-65535, before it reads signed)
};

// For each table and each printed row, its record where one was found.
using EntryRecords = std::array<std::array<std::optional<EntryRecord>, kPrintedRows>,
                                std::tuple_size_v<ranking::Rankings>>;

// Finds the records of the printed entries of `rankings` among the records offered, in
// record order.
class EntryMatcher {
 public:
  EntryMatcher(const config::Configuration& config, const ranking::Rankings& rankings);
  // Record `number` (from 1): taken for the entries whose work line it makes, if it qualifies.
  void offer(const users::UserRecord& record, std::uint64_t number);
  const EntryRecords& found() const { return found_; }

 private:
  // The entries of one table that show one work line.
  struct Wanted {
    std::size_t table = 0;
    std::vector<int> rows;  // the printed rows that show the line, in order
    std::size_t taken = 0;  // how many of them have their record
  };
  const config::Configuration& config_;
  const ranking::Rankings& rankings_;
  std::unordered_map<std::string, std::vector<Wanted>> wanted_;  // by work line, each table
  std::string line_;
  EntryRecords found_{};
};

// Reads the user file (config.userFilePath) on number 3 at loc::kDataUserFile, closes it
// again, and returns what an EntryMatcher finds in it.
EntryRecords findEntryRecords(platform::FileTable& files, const config::Configuration& config,
                              const ranking::Rankings& rankings);

}  // namespace ranklist::bulletin
