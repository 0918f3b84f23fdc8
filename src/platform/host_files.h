#pragma once
// The host's file and folder calls, under the file table and the path lookup.
//
// This is the one interface each host folder implements (platform/posix, and
// platform/windows beside it): paths are the host paths that the lookup
// (platform/host_path.h) found, and every call turns the host's own errors
// into RunFailure codes for its operation, so nothing above it sees a host
// error number. Tuning that only pays on one host (how a file is opened,
// replaced or let go of) lives with that host's implementation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"

namespace ranklist::platform {

// An open host file; only the host gives its value meaning.
struct HostHandle {
  std::intptr_t value = -1;
};

// How a file that exists is replaced when it is opened for writing.
enum class Replace {
  // Emptied in place: the same file, with its links, owner and mode.
  kTruncate,
  // For the program's own scratch files: the host may make a plain file of ours anew under
  // its name (same mode) instead of emptying it, where that is cheaper for what follows;
  // anything else is emptied in place.
  kFresh,
  // Replaced whole (the bulletins): where the old file is a plain file of ours with one
  // name that we may write, or there is none, the new one is written beside it and put in
  // its place only when told (FileTable::close); a link, a second name, another owner's or
  // a read-only file is emptied in place, as kTruncate.
  kWhole,
};

// What follows the process id in the name of a file left behind (HostFiles::removeLeftovers).
enum class LeftoverTail {
  kNumber,  // decimal digits only, as in ".BLT5.1234.0"
  kAny,     // anything, as in ".QSORT.1234.x7Yq"
};

// Which entries of a folder that others may write the trust rule asks about.
enum class Trust {
  kLinks,       // a symbolic link only; any other entry is used as it is
  kEveryEntry,  // whatever the entry is (a file the run takes its settings from)
};

// Which file HostFiles::otherOwner asks about, where the path is a symbolic link.
enum class OwnerOf {
  kEntry,   // the link itself
  kTarget,  // the file it leads to
};

// Whose a file is, where it is not the running user's: for the diagnosis of a refusal.
struct OtherOwner {
  std::string owner;   // the file's owner: the user database's name, else its number
  std::string runner;  // the user running the program, named the same way
};

// What the host knows of a path.
struct HostEntry {
  bool named = false;   // an entry of that name exists (a link leading nowhere included)
  bool exists = false;  // it leads to a file or folder
  bool folder = false;
  std::uint64_t volume = 0;  // with `index`, the file's identity on the host, when it exists
  std::uint64_t index = 0;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // An existing file, for reading from its start: "File not found" when it is missing;
  // a folder is refused with "Path/File access error".
  virtual HostHandle openForReading(const std::string& path, Location location) = 0;
  // A file of records, read-only on the host (a read-only file serves); created empty when
  // missing and its folder exists. A folder is refused with "Path/File access error".
  virtual HostHandle openForRecords(const std::string& path, Location location) = 0;
  // A file for writing: created, or replaced as `replace` says.
  virtual HostHandle openForWriting(const std::string& path, Replace replace,
                                    Location location) = 0;

  // Up to `size` bytes from the file's read position, which moves on; 0 at the end.
  virtual std::size_t read(HostHandle file, char* buffer, std::size_t size, Location location) = 0;
  // Up to `size` bytes at `offset`; fewer where the file ends.
  virtual std::size_t readAt(HostHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                             Location location) = 0;
  // The file's length in bytes on the host.
  virtual std::uint64_t length(HostHandle file, Location location) = 0;
  // Writes all of `bytes` at the file's end ("Disk full" when the host takes fewer).
  virtual void write(HostHandle file, std::string_view bytes, Location location) = 0;

  // Opens a new file beside `path` that is to take its place whole (its host path in
  // `beside`), where `path` is missing or a plain file of ours with one name that we may
  // write. Otherwise, or where nothing can be made beside it, opens `path` itself for
  // writing in place, with `beside` left empty: the open reports what a plain open for
  // writing would (a missing file is created), but changes none of its bytes. The table
  // writes such a file only once every file of its group written beside is complete:
  // `reserve`, then `overwrite`, then `close` (or `release`, changing nothing, when the
  // group fails first).
  virtual HostHandle openReplacement(const std::string& path, std::string& beside,
                                     Location location) = 0;
  // Puts the closed file `beside` in the place of `path` at once: a reader sees the old
  // file or the new one, never a part. On a failure `beside` is removed.
  virtual void putInPlace(const std::string& beside, const std::string& path,
                          Location location) = 0;
  // Settles, for every member of a group written beside and before any member is put in
  // place, how `beside` will take the place of `path`: where the host can tell now that its
  // move would be refused (Windows: a node holds the old file open), the room for the new
  // text is made in `path` at once ("Disk full" when it is not there, the old text whole),
  // and putInPlace writes it over in place. So a failed run publishes none of the group.
  // A host whose moves are never refused so does nothing.
  virtual void settlePlace(const std::string& beside, const std::string& path,
                           Location location) {
    static_cast<void>(beside);
    static_cast<void>(path);
    static_cast<void>(location);
  }
  // Removes a file written beside that is not to be put in place (and gives a file whose
  // room settlePlace made its old length back); never fails.
  virtual void discard(const std::string& beside) = 0;
  // Makes room on the disk for the file to hold `size` bytes, changing none of its bytes:
  // "Disk full" when the host has not the room, so the old text is still whole.
  virtual void reserve(HostHandle file, std::uint64_t size, Location location) = 0;
  // Writes `bytes` over the file from its start and cuts it to their length.
  virtual void overwrite(HostHandle file, std::string_view bytes, Location location) = 0;
  // Removes the files of `folder` named `prefix`, the decimal id of a process, "." and a
  // tail of the shape `tail` says, where that process no longer runs (a live process's
  // files stay, as does every other name); never fails. Called holding the folder lock, so
  // no run of ours is writing them.
  virtual void removeLeftovers(const std::string& folder, std::string_view prefix,
                               LeftoverTail tail) = 0;

  // The trust rule: whether the entry `path` (a link not followed) may be used. In a folder
  // that others than its owner may write, a symbolic link (with Trust::kEveryEntry, any
  // entry) is trusted only when it belongs to the user running the program or to the
  // folder's owner; every other entry is trusted. A host without owners trusts everything.
  virtual bool trusted(const std::string& path, Trust what) = 0;
  // Whose the file `path` is, where another user than the one running the program owns it;
  // nothing where it is this user's or a folder, the host cannot say, or the host has no
  // owners.
  virtual std::optional<OtherOwner> otherOwner(const std::string& path, OwnerOf what) = 0;

  // Waits for, and then holds, the exclusive advisory lock of the existing file `path`,
  // which readers and writers of the file never notice; false (and no lock) where the
  // file cannot be opened or the host cannot lock it. The lock lasts until the handle in
  // `held` is released, or the process ends however it ends, and it covers every process
  // the run starts: a sorter outliving a killed run still holds the folder (POSIX: the
  // commands inherit the locked descriptor; Windows: they end with the run). A host that
  // bounds the wait throws "Permission denied" past it (the table reports it at the lock).
  virtual bool lockExclusive(const std::string& path, HostHandle& held) = 0;

  // Closes a file that was written; the host may report a failure only now.
  virtual void close(HostHandle file, Location location) = 0;
  // Lets go of a file that was read, or whose writing already failed; never fails.
  virtual void release(HostHandle file) = 0;

  // The names in a folder, "." and ".." left out; nothing when the folder may be searched
  // but not listed. "Path not found" when it does not exist.
  virtual std::optional<std::vector<std::string>> listFolder(const std::string& path,
                                                             Location location) = 0;
  virtual HostEntry entry(const std::string& path) = 0;
  // The absolute form of a directory (as it is, when the host cannot resolve it).
  virtual std::string absoluteDirectory(const std::string& directory) = 0;
  // The directory a path starts in: its drive's root for an absolute path, else the current
  // directory (on the drive written, where the host has drives).
  virtual std::string startDirectory(char drive, bool absolute,
                                     const std::string& currentDirectory) = 0;
  // A host path as the user wrote it (not the path form), absolute: below `currentDirectory`
  // where it is relative.
  virtual std::string hostFilePath(const std::string& path,
                                   const std::string& currentDirectory) = 0;
};

// The running host's file calls.
std::unique_ptr<HostFiles> makeHostFiles();

}  // namespace ranklist::platform
