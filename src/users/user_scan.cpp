#include "users/user_scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/locations.h"
#include "users/user_record.h"
#include "users/work_file_format.h"
#include "users/work_line.h"

namespace ranklist::users {

namespace {

// The records read at once: a little over 1 MiB, so a large board's file takes under one
// read per MiB, and few enough that the block stays the scan's one large buffer.
constexpr std::size_t kBlockRecords = 8200;

}  // namespace

void scanUserFile(platform::FileTable& files, const config::Configuration& config,
                  RunNotes& notes) {
  files.close(1, loc::kScanClose);
  files.openRecords(1, config.userFilePath, loc::kScanOpenUserFile);
  // Taken once: records appended by the board during the scan are not read.
  const std::uint64_t records = files.length(1, loc::kScanUserFileLength) / kRecordSize;
  notes.userFileCounted = true;
  notes.userRecords = records;
  notes.qualifyingUsers = 0;
  // The work file never overwrites an input: the table refuses the user file and the
  // configuration (a link or second name of either) before anything is written. The sorts'
  // temporaries that a sorter which no longer runs left beside it go first.
  files.removeLeftovers(kWorkFileName, kSorterLeftoverPrefix, platform::LeftoverTail::kAny,
                        loc::kScanOpenWorkFile);
  // The sorts replace the work file at once; it never needs to reach the disk as it is.
  files.openOutput(3, kWorkFileName, loc::kScanOpenWorkFile, platform::Replace::kFresh);

  const std::string_view excludedName = config.excludedName;
  // Each block's work lines are written over the block itself: a line is shorter than a
  // record, and each record is taken out before its line is put.
  const std::size_t blockRecords =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBlockRecords, records));
  std::vector<char> block(blockRecords * kRecordSize);
  UserRecord record;
  std::uint64_t qualifying = 0;
  for (std::uint64_t first = 0; first < records; first += blockRecords) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(blockRecords, records - first));
    files.readRecords(1, first, kRecordSize, std::span(block.data(), count * kRecordSize),
                      loc::kScanReadRecord);
    char* lines = block.data();
    for (std::size_t k = 0; k < count; ++k) {
      std::memcpy(record.bytes.data(), block.data() + k * kRecordSize, kRecordSize);
      if (!qualifies(record, excludedName)) continue;
      ++qualifying;
      lines = putWorkLine(lines, record);
    }
    files.write(3, std::string_view(block.data(), static_cast<std::size_t>(lines - block.data())),
                loc::kScanWriteWorkLine);
  }
  notes.qualifyingUsers = qualifying;
}

}  // namespace ranklist::users
