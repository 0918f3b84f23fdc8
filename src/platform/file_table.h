#pragma once
// The numbered file table: file numbers 1 to 3, each naming at most one open
// file. Opening on a number in use stops the run with "File already open";
// closing a free number does nothing; output goes through a buffer. These are
// its rules only: the files themselves are the host's (platform/host_files.h),
// whose calls give the failure codes of their operations (see README.md).
//
// Paths are brought into the name form and found on the host (host_path.h)
// relative to the table's current directory.
//
// Files opened with Replace::kWhole form one group: each is written beside its
// old file, and all are put in place together at the close that leaves none
// of them open, provided none failed and the group was not abandoned;
// otherwise what was written beside is removed and the old files stay as they
// were. A member the host writes in place (a link, a second name, another
// owner's) is kept in memory until then and written only once every member
// written beside is complete and the room for every in-place text is
// reserved, so a full disk leaves it as it was.
//
// The table is the one home of "which host files may this run touch": each
// name is found on the host once (with the trust rule, host_files.h), the
// files it opened for reading (and the lock's file) are remembered as the
// run's inputs, and an output that is one of them, or open on another number,
// is refused with "File already open". A file the run itself wrote (the work
// file) is no input to protect.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_files.h"
#include "platform/host_path.h"
#include "runtime/failure.h"

namespace ranklist::platform {
class TextLineReader;
}

namespace ranklist::platform {

inline constexpr int kFileNumbers = 3;
// How long a run waits for the lock of another: a hung run, or anyone who may read the
// folder and holds the lock, must not keep every later night waiting.
inline constexpr std::chrono::minutes kLockPatience{15};

// What the table was last asked to find at one location, kept for the diagnosis that follows
// a failure report (which file, where on the host, whether this run made it). The run itself
// never reads it.
struct FileNote {
  Location location;
  std::string written;     // the path as the run gave it
  std::string hostPath;    // where the lookup found it; empty when the lookup failed
  PathTrace trace;         // what the lookup, or the open, met on the way
  bool existed = false;    // the file existed when it was found
  bool opened = false;     // it was opened; so created by this run when it did not exist
  std::string lockHolder;  // who held the lock the run gave up waiting for, where known
};

class FileTable {
 public:
  // `currentDirectory` stands in for the process's current directory; `host` makes the
  // files (the running host's unless a test hands in another).
  explicit FileTable(const std::string& currentDirectory = ".",
                     std::unique_ptr<HostFiles> host = makeHostFiles());
  ~FileTable();  // closes what is still open, writing buffers out
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Finds a path on the host without opening it; a path found before is not looked up
  // again (its identity is taken anew). "Path/File access error" for a link the trust rule
  // refuses.
  ResolvedFile resolve(std::string_view path, Location location);

  // Whether `file` is one of the run's inputs, or open on any number.
  bool isInUse(const ResolvedFile& file) const;

  // Takes the exclusive lock of the existing file `path` and holds it as long as the table
  // lives (or the process, or what the run starts). Where another holds it, `waiting` is
  // called once and the table waits for it, kLockPatience at most: then "Permission denied",
  // the holder noted where the host tells. Where the file is missing, not trusted or cannot
  // be locked nothing is held and nothing fails: the file's own open reports what is wrong
  // with it.
  void holdLock(std::string_view path, Location location,
                const std::function<void()>& waiting = {});

  // Opens an existing file for reading lines ("File not found" when missing).
  void openInput(int number, std::string_view path, Location location);

  // Opens a file for writing through a buffer: created, or replaced when it
  // exists. "File already open" when the same file is open on any number.
  void openOutput(int number, std::string_view path, Location location,
                  Replace replace = Replace::kTruncate);
  // The same for a file already found by `resolve`.
  void openOutput(int number, const ResolvedFile& file, Location location,
                  Replace replace = Replace::kTruncate);

  // Removes the files beside `path` (in its folder) named `prefix`, a process id, "." and
  // `tail`, left by a process that no longer runs (HostFiles::removeLeftovers).
  void removeLeftovers(std::string_view path, std::string_view prefix, LeftoverTail tail,
                       Location location);

  // As openOutput, for a file named by a host path (platform/host_files.h, hostFilePath)
  // rather than the path form: a file the program writes for other programs, such as a
  // web server's. The trust rule is asked of every folder on the way and of the name.
  void openHostOutput(int number, const std::string& hostPath, Location location,
                      Replace replace = Replace::kTruncate);

  // Reads the whole file at a host path that the run will write again itself (the history):
  // the trust rule asked as openHostOutput asks it, then read as openInput reads. None where
  // it does not exist. It is no input to protect: the run replaces it with its own text.
  std::optional<std::string> readHostFile(const std::string& hostPath, Location location);

  // What the host knows of a host path, without opening it.
  ResolvedFile lookUpHostPath(const std::string& hostPath) const;

  // Opens a file of fixed records for reading (read-only on the host, so a
  // read-only file serves). A missing file, its folder existing, is created
  // empty. A folder fails with "Path/File access error".
  void openRecords(int number, std::string_view path, Location location);

  // The length in bytes of the file open on `number`.
  std::uint64_t length(int number, Location location);

  // Reads record `index` (from 0) of `record.size()` bytes with one read at
  // its offset. Bytes past the end of the file (one that shrank) read as 0.
  void readRecord(int number, std::uint64_t index, std::span<char> record, Location location);
  // Reads the records from `first` on (of `recordSize` bytes each) that fill `block`, each
  // the bytes at its offset, in one read where the host gives them all at once. Bytes past
  // the end of the file (one that shrank) read as 0.
  void readRecords(int number, std::uint64_t first, std::size_t recordSize, std::span<char> block,
                   Location location);

  // The line reader of the file open for reading on `number`.
  TextLineReader& lineReader(int number, Location location);

  // Hands bytes to the file open for writing on `number`. A failing write
  // closes that file at once, dropping what did not reach the disk.
  void write(int number, std::string_view bytes, Location location);

  // Closes one number (writing its buffer out); a free number does nothing.
  // The number is free afterwards even when the close fails. The close that
  // leaves no kWhole file open puts the group in place (or removes it).
  void close(int number, Location location);

  // The run has failed: no kWhole file is put in place any more; each is
  // removed at its close.
  void abandonReplacements();

  // Closes numbers 1 to 3 in order.
  void closeAll(Location location);

  bool isOpen(int number) const;

  // The host path the table's relative paths start from.
  const std::string& currentDirectory() const { return currentDirectory_; }
  // One note per location at which a path was found or opened, the latest of each.
  const std::vector<FileNote>& fileNotes() const { return notes_; }
  // Whose the file at the host path `hostPath` is, where it is another user's
  // (HostFiles::otherOwner).
  std::optional<OtherOwner> otherOwner(const std::string& hostPath, OwnerOf what) const {
    return host_->otherOwner(hostPath, what);
  }

 private:
  // The note of `location`, begun afresh for `written`; its index in notes_.
  std::size_t beginNote(Location location, std::string_view written);
  // resolve, noting what was found (or met on the way) at `location`.
  ResolvedFile resolveNoted(std::string_view path, Location location, std::size_t& note);
  // Asks the trust rule of every folder on the way to the host path `file` and of its name,
  // from the root down ("Path/File access error", noted in notes_[note], where it refuses).
  void trustHostPath(const ResolvedFile& file, std::size_t note, Location location);
  // removeLeftovers for the folder holding the host path `hostPath`.
  void removeLeftoversBeside(const std::string& hostPath, std::string_view prefix,
                             LeftoverTail tail);
  // The path as the run wrote it for a file found by `resolve` (else its host path).
  std::string writtenAs(const ResolvedFile& file) const;
  struct Slot;
  Slot& slotFor(int number, Location location) const;
  Slot& freeSlot(int number, Location location);
  // Opens the found `file` for writing on `slot`, marking its note (notes_[note]) opened.
  void openFound(Slot& slot, ResolvedFile file, Location location, Replace replace,
                 std::size_t note);
  // A kWhole file written in place: its text waits in memory for the rest of its group.
  static bool heldInMemory(const Slot& slot);
  // Writes out the pending bytes in whole multiples of `unit`; the rest stays pending.
  void flush(Slot& slot, Location location, std::size_t unit);
  // After a failed write: the file let go of at once and the slot freed.
  void dropFailedOutput(Slot& slot, Location location);
  // A kWhole file that will not be put in place: removed, and the group with it.
  void dropReplacement(const Slot& slot);
  // After a kWhole file's close: once none is open, puts the group in place or removes it.
  void settleReplacements(Location location);

  // A file of the group, closed, waiting for the rest of it: written beside `target`, or
  // (`beside` empty) open in place on `handle`, its new text in `text`.
  struct Waiting {
    std::string beside;
    std::string target;
    HostHandle handle;
    std::string text;
  };
  // Remembers an opened input; takes its identity where it was only made by the open.
  void rememberInput(ResolvedFile file);
  // Writes the in-place members of `group` (room first, for all), then renames the rest.
  void completeGroup(std::vector<Waiting>& group, Location location);

  std::unique_ptr<HostFiles> host_;  // outlives the slots: it may still be letting files go
  std::string currentDirectory_;
  std::unique_ptr<Slot> slots_[kFileNumbers];
  HostHandle lock_;
  bool locked_ = false;
  std::vector<Waiting> waiting_;
  bool replacementsFailed_ = false;
  std::vector<FileNote> notes_;
  std::vector<std::pair<std::string, ResolvedFile>> found_;  // each path as written, found once
  std::vector<ResolvedFile> inputs_;                         // read by the run
  std::vector<ResolvedFile> written_;                        // written by the run
};

// The next line of the file open for reading on `number` (platform/text_line.h).
// Stops the run with "Bad file name or number" when nothing readable is open there.
std::string readTextLine(FileTable& files, int number, Location location);

}  // namespace ranklist::platform
