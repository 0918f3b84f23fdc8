#include "users/user_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/locations.h"
#include "users/user_record.h"
#include "users/work_file_format.h"
#include "users/work_line.h"

namespace ranklist::users {

namespace {

// Room for an ordinary line and then some, so the line buffer never grows.
constexpr std::size_t kLineReserve = 2 * kWorkLineLength;

}  // namespace

void scanUserFile(platform::FileTable& files, const config::Configuration& config, RunNotes& notes,
                  const QualifyingRecord& eachQualifying) {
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
  UserRecord record;
  std::uint64_t qualifying = 0;
  std::string line;
  line.reserve(kLineReserve);
  for (std::uint64_t index = 0; index < records; ++index) {
    files.readRecord(1, index, record.bytes, loc::kScanReadRecord);
    if (!qualifies(record, excludedName)) continue;
    ++qualifying;
    line.clear();
    appendWorkLine(line, record);
    files.write(3, line, loc::kScanWriteWorkLine);
    if (eachQualifying) eachQualifying(index, record);
  }
  notes.qualifyingUsers = qualifying;
}

}  // namespace ranklist::users
