#pragma once

// The sorter's file work on the host: read a whole file into memory, and replace it
// through a temporary file in the same folder, so that the file is either the old one or
// the complete new one, never half-written. Every failure throws IoError.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ranklist::qsort {

// A failed file operation: what failed and the host's reason, such as
// "cannot create a temporary file: Permission denied" or "No such file or directory".
struct IoError {
  std::string message;
};

// A whole file's bytes and its ownership and mode, which the replacement keeps.
struct FileContents {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  struct stat info = {};
};

// The file that `path` names, through any symbolic links (which the sort leaves in place).
std::string resolvePath(const std::string& path);

// Reads the regular file at `path` into one buffer: one read, or one read per part on up to
// `threads` threads for a large file.
FileContents readWholeFile(const std::string& path, unsigned threads);

// A new version of a file, built in a temporary file next to it. Until commit() succeeds
// the original file is untouched; if commit() is never reached, the destructor removes the
// temporary file.
class ReplacementFile {
 public:
  // Creates the temporary file in the folder of `target`, with the owner (where allowed)
  // and the mode of `original`.
  ReplacementFile(const std::string& target, const struct stat& original);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Appends `size` bytes; best given in large pieces.
  void write(const char* bytes, std::size_t size);
  // Syncs the temporary file to disk and renames it over the target.
  void commit();

 private:
  std::string target_;
  std::string tempPath_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;  // how much the disk has been asked to take so far
};

}  // namespace ranklist::qsort
