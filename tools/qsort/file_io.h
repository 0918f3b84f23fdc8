#pragma once

// The sorter's file work on the host: find FILE, read it whole into memory, and replace it
// through a temporary file in the same folder, so that the file is either the old one or the
// complete new one, never half-written. Each host implements it in its own file
// (posix/host_posix.cpp, windows/host_windows.cpp). Every failure throws IoError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sorted_output.h"

namespace ranklist::qsort {

// A failed file operation: what failed and the host's reason, such as
// "cannot create a temporary file: Permission denied" or "No such file or directory".
struct IoError {
  std::string message;
};

// Gives back the bytes of a FileContents: unmaps a mapped file, frees a read one.
struct ReleaseContents {
  std::size_t mappedSize = 0;  // 0: the bytes were read into an allocated buffer
  void operator()(char* bytes) const;
};

// What a replacement keeps of the original file: on POSIX hosts its owner, group and
// permission bits (other hosts leave them unused).
struct KeptAttributes {
  std::uint64_t owner = 0;
  std::uint64_t group = 0;
  std::uint32_t mode = 0;
};

// A whole file's bytes and the attributes that the replacement keeps.
struct FileContents {
  std::unique_ptr<char[], ReleaseContents> bytes;
  std::size_t size = 0;
  KeptAttributes kept;
};

// The file that `path` names, found as ranklist finds its files: each component is the entry
// of exactly that name, else one that equals it without regard to letter case (name_match.h);
// symbolic links are followed to their target (which the sort replaces, leaving the link).
// On POSIX hosts a link in a folder that anyone but its owner may write is followed only when
// it belongs to the user running the sort or to that folder's owner, else IoError.
std::string findFile(const std::string& path);

// The bytes of the regular file at `path` (from findFile), read with up to `threads` threads
// or mapped where the host does that well. While a POSIX host has the file mapped, another
// program that shortens it ends the sort by SIGBUS: the handler removes the temporary file of
// any ReplacementFile, prints one line and exits with the file-error status.
FileContents readWholeFile(const std::string& path, unsigned threads);

// The start of the name of a temporary file of the process `pid`: ".QSORT.<pid>." in decimal,
// then a suffix that makes it unique. ranklist removes files of exactly this shape whose
// process no longer runs (one killed outright), so the pid must be the sorter's own.
inline std::string temporaryNamePrefix(std::uint64_t pid) {
  return ".QSORT." + std::to_string(pid) + ".";
}

// A new version of a file, built in a temporary file next to it. Until commit() succeeds
// the original file is untouched; if commit() is never reached, the destructor removes the
// temporary file, and so does a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT; Ctrl-C or
// Ctrl-Break on Windows) that ends the process meanwhile. Only one may exist at a time: the
// handlers that remove its temporary file know one name, process-wide.
class ReplacementFile {
 public:
  // Creates the temporary file, named temporaryNamePrefix(this process's id) and a unique
  // suffix, in the folder of `target`, with the attributes `kept`.
  ReplacementFile(const std::string& target, const KeptAttributes& kept);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Says ahead of writeSorted that the new version will be `size` bytes, written on up to
  // `threads` threads, so the host can make room for it meanwhile, while the sort runs (see
  // the host file). What fails there is reported by writeSorted.
  void reserve(std::uint64_t size, unsigned threads);
  // Appends `size` bytes; best given in large pieces.
  void write(const char* bytes, std::size_t size);
  // Appends the bytes of `layout`, copied on up to `threads` threads; where the host can, the
  // room is reserved first and the pieces copied straight into the file (see the host file).
  void writeSorted(const SortedLayout& layout, unsigned threads);
  // Closes the temporary file and puts its bytes in the target's place (see the host file for
  // how). Nothing is synced to the disk. Throws IoError, leaving the target as it was or, where
  // only an in-place write was left and it failed part-way, reporting that.
  void commit();

 private:
  std::string target_;
  std::string tempPath_;
  std::intptr_t handle_ = -1;  // the host's descriptor or handle of the temporary file
  struct Room;                 // what reserve() started, defined by the host
  std::unique_ptr<Room> room_;
};

}  // namespace ranklist::qsort
