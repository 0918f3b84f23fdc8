#pragma once

// The sorter's file work on the host: read a whole file into memory, and replace it
// through a temporary file in the same folder, so that the file is either the old one or
// the complete new one, never half-written. Every failure throws IoError.

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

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

// A whole file's bytes and its ownership and mode, which the replacement keeps.
struct FileContents {
  std::unique_ptr<char[], ReleaseContents> bytes;
  std::size_t size = 0;
  struct stat info = {};
};

// The file that `path` names, through any symbolic links (which the sort leaves in place).
std::string resolvePath(const std::string& path);

// The bytes of the regular file at `path`: mapped read-only, which saves copying the file
// and giving the copy back; where the host cannot map it, read into one buffer (one read per
// part on up to `threads` threads for a large file). While the file is mapped, another
// program that shortens it ends the sort by SIGBUS: the handler set up here removes the
// temporary file of any ReplacementFile, prints one line and exits with the file-error status.
FileContents readWholeFile(const std::string& path, unsigned threads);

// A new version of a file, built in a temporary file next to it. Until commit() succeeds
// the original file is untouched; if commit() is never reached, the destructor removes the
// temporary file, and so does a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that ends
// the process meanwhile.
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
  // Closes the temporary file and puts it in the target's place: the two names are swapped
  // in one step and the old version removed, or, where the host cannot swap names, the
  // temporary file is renamed over the target. Nothing is synced to the disk.
  void commit();

 private:
  std::string target_;
  std::string tempPath_;
  int fd_ = -1;
};

}  // namespace ranklist::qsort
