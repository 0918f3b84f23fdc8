#include "file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "parallel.h"

namespace ranklist::qsort {
namespace {

// A large file is read in parts of at least this size, one thread each.
constexpr std::size_t kReadBytesPerPart = std::size_t{16} << 20;
// After each this much written, the disk is asked to start on it, so that the final sync
// has little left to wait for.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

[[noreturn]] void fail(const std::string& what, int error) {
  throw IoError{what.empty() ? std::strerror(error) : what + ": " + std::strerror(error)};
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Asks the host to start writing [offset, offset + size) of `fd` to disk without waiting.
void startWriteback(int fd, std::uint64_t offset, std::uint64_t size) {
#if defined(SYNC_FILE_RANGE_WRITE)
  ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(size),
                    SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)offset, (void)size;
#endif
}

// Reads [offset, offset + size) of `fd` into `buffer`; returns how much there was.
std::size_t readAt(int fd, char* buffer, std::size_t size, std::size_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot read", errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Syncs the folder entry of the rename; a folder that cannot be synced is no reason to fail.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string resolvePath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) fail("", errno);
  std::string result(resolved);
  ::free(resolved);
  return result;
}

FileContents readWholeFile(const std::string& path, unsigned threads) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("", errno);
  FileContents contents;
  try {
    if (::fstat(fd, &contents.info) != 0) fail("", errno);
    if (!S_ISREG(contents.info.st_mode)) throw IoError{"not a regular file"};
    const auto size = static_cast<std::size_t>(contents.info.st_size);
    contents.bytes = std::make_unique_for_overwrite<char[]>(size + 1);
    const std::size_t parts = partCount(size, kReadBytesPerPart, threads);
    std::vector<std::size_t> got(parts);
    forEachPart(size, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
      got[part] = readAt(fd, contents.bytes.get() + first, last - first, first);
    });
    // A file that shrank while being read ends at the first part that came up short.
    for (std::size_t part = 0; part < parts; ++part) {
      contents.size += got[part];
      if (got[part] != size * (part + 1) / parts - size * part / parts) break;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return contents;
}

ReplacementFile::ReplacementFile(const std::string& target, const struct stat& original)
    : target_(target), tempPath_(folderOf(target) + "/.QSORT-XXXXXX") {
  fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
  if (fd_ < 0) fail("cannot create a temporary file", errno);
  // Keeping the owner needs privileges the caller may lack; the mode is what matters.
  if (::fchown(fd_, original.st_uid, original.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd_, static_cast<uid_t>(-1), original.st_gid);
  }
  if (::fchmod(fd_, original.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd_);
    ::unlink(tempPath_.c_str());
    fail("cannot set the mode of the temporary file", error);
  }
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void ReplacementFile::write(const char* bytes, std::size_t size) {
  while (size != 0) {
    const ssize_t wrote = ::write(fd_, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) fail("cannot write the temporary file", errno);
    if (wrote == 0) fail("cannot write the temporary file", ENOSPC);
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
    written_ += static_cast<std::uint64_t>(wrote);
  }
  if (written_ - flushed_ >= kWritebackBytes) {
    startWriteback(fd_, flushed_, written_ - flushed_);
    flushed_ = written_;
  }
}

void ReplacementFile::commit() {
  if (::fsync(fd_) != 0) fail("cannot write the temporary file", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("cannot write the temporary file", errno);
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) fail("cannot replace the file", errno);
  tempPath_.clear();
  syncFolder(folderOf(target_));
}

}  // namespace ranklist::qsort
