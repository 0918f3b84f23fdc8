#pragma once
// The numbered file table: file numbers 1 to 3, each naming at most one open
// file. Opening on a number in use stops the run with "File already open";
// closing a free number does nothing; output goes through a buffer. These are
// its rules only: the files themselves are the host's (platform/host_files.h),
// whose calls give the failure codes of their operations (see README.md).
//
// Paths are brought into the name form and found on the host (host_path.h)
// relative to the table's current directory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/host_files.h"
#include "platform/host_path.h"
#include "runtime/failure.h"

namespace ranklist::platform {
class TextLineReader;
}

namespace ranklist::platform {

inline constexpr int kFileNumbers = 3;

class FileTable {
 public:
  // `currentDirectory` stands in for the process's current directory; `host` makes the
  // files (the running host's unless a test hands in another).
  explicit FileTable(const std::string& currentDirectory = ".",
                     std::unique_ptr<HostFiles> host = makeHostFiles());
  ~FileTable();  // closes what is still open, writing buffers out
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Finds a path on the host without opening it.
  HostFile resolve(std::string_view path, Location location) const;

  // Opens an existing file for reading lines ("File not found" when missing).
  void openInput(int number, std::string_view path, Location location);

  // Opens a file for writing through a buffer: created, or replaced when it
  // exists. "File already open" when the same file is open on any number.
  void openOutput(int number, std::string_view path, Location location,
                  Replace replace = Replace::kTruncate);

  // Opens a file of fixed records for reading (read-only on the host, so a
  // read-only file serves). A missing file, its folder existing, is created
  // empty. A folder fails with "Path/File access error".
  void openRecords(int number, std::string_view path, Location location);

  // The length in bytes of the file open on `number`.
  std::uint64_t length(int number, Location location);

  // Reads record `index` (from 0) of `record.size()` bytes with one read at
  // its offset. Bytes past the end of the file (one that shrank) read as 0.
  void readRecord(int number, std::uint64_t index, std::span<char> record, Location location);

  // The line reader of the file open for reading on `number`.
  TextLineReader& lineReader(int number, Location location);

  // Hands bytes to the file open for writing on `number`. A failing write
  // closes that file at once, dropping what did not reach the disk.
  void write(int number, std::string_view bytes, Location location);

  // Closes one number (writing its buffer out); a free number does nothing.
  // The number is free afterwards even when the close fails.
  void close(int number, Location location);

  // Closes numbers 1 to 3 in order.
  void closeAll(Location location);

  bool isOpen(int number) const;

 private:
  struct Slot;
  Slot& slotFor(int number, Location location) const;
  Slot& freeSlot(int number, Location location);
  // Writes out the pending bytes in whole multiples of `unit`; the rest stays pending.
  void flush(Slot& slot, Location location, std::size_t unit);

  std::unique_ptr<HostFiles> host_;  // outlives the slots: it may still be letting files go
  std::string currentDirectory_;
  std::unique_ptr<Slot> slots_[kFileNumbers];
};

// The next line of the file open for reading on `number` (platform/text_line.h).
// Stops the run with "Bad file name or number" when nothing readable is open there.
std::string readTextLine(FileTable& files, int number, Location location);

}  // namespace ranklist::platform
