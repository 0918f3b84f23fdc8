#include "users/user_scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/locations.h"
#include "users/user_record.h"
#include "users/work_file_format.h"
#include "users/work_line.h"

namespace ranklist::users {

namespace {

// The records read at once: a little over 1 MiB, so a large board's file takes under one
// read per MiB, and few enough that two blocks stay the scan's only large buffers.
constexpr std::size_t kBlockRecords = 8200;

// Writes each block's work lines to the work file on a thread of its own while the next
// block is read and its lines made: on a large board the host's making of the work file's
// pages takes about as long as the rest of the scan (a scan of 1,000,000 users took 125 ms
// instead of 175). The blocks are written in the order handed; a failed write is rethrown
// by the next hand() or waitFor(), and nothing after it is written. Where no thread can be
// started, the lines are written at once instead.
class LineWriter {
 public:
  explicit LineWriter(platform::FileTable& files) : files_(files) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // Written by hand() itself.
    }
  }
  ~LineWriter() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Has `lines` written after the blocks handed before; they must stay as they are until
  // waitFor() says they are written.
  void hand(std::string_view lines) {
    if (!thread_.joinable()) {
      files_.write(3, lines, loc::kScanWriteWorkLine);
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (failure_) std::rethrow_exception(failure_);
      queued_.push_back(lines);
    }
    changed_.notify_all();
  }

  // Waits until at most the last `unwritten` blocks handed are still to be written.
  void waitFor(std::size_t unwritten) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queued_.size() + (writing_ ? 1 : 0) <= unwritten; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queued_.empty() || stop_; });
      if (queued_.empty()) return;
      const std::string_view lines = queued_.front();
      queued_.pop_front();
      writing_ = true;
      lock.unlock();
      std::exception_ptr failure;
      try {
        files_.write(3, lines, loc::kScanWriteWorkLine);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      writing_ = false;
      if (failure) {
        failure_ = failure;
        queued_.clear();  // the file is closed; nothing after the failure is written
      }
      changed_.notify_all();
    }
  }

  platform::FileTable& files_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string_view> queued_;  // handed, not yet written
  bool writing_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace

ScanTops scanUserFile(platform::FileTable& files, const config::Configuration& config,
                      RunNotes& notes, const QualifyingRecord& eachQualifying) {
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
  // Each block's work lines are written over the block itself, from its start: a line is
  // shorter than a record, and each record is taken out before its line is put. Two blocks
  // take turns: one is read and cut while the other's lines are written.
  const std::size_t blockRecords =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBlockRecords, records));
  std::vector<char> blocks[2] = {
      std::vector<char>(blockRecords * kRecordSize),
      std::vector<char>(records > blockRecords ? blockRecords * kRecordSize : 0)};
  LineWriter writer(files);
  UserRecord record;
  ScanTops tops;
  std::uint64_t qualifying = 0;
  for (std::uint64_t first = 0, turn = 0; first < records; first += blockRecords, turn ^= 1) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(blockRecords, records - first));
    std::vector<char>& block = blocks[turn];
    writer.waitFor(1);  // this block's lines of two turns ago are written
    files.readRecords(1, first, kRecordSize, std::span(block.data(), count * kRecordSize),
                      loc::kScanReadRecord);
    char* lines = block.data();
    for (std::size_t k = 0; k < count; ++k) {
      std::memcpy(record.bytes.data(), block.data() + k * kRecordSize, kRecordSize);
      if (!qualifies(record, excludedName)) continue;
      ++qualifying;
      char* const line = lines;
      lines = putWorkLine(lines, record);
      tops.add(std::string_view(line, static_cast<std::size_t>(lines - line)));
      if (eachQualifying) eachQualifying(first + k, record);
    }
    writer.hand(std::string_view(block.data(), static_cast<std::size_t>(lines - block.data())));
  }
  writer.waitFor(0);
  notes.qualifyingUsers = qualifying;
  return tops;
}

}  // namespace ranklist::users
