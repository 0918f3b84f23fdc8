#include "platform/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/host_errors.h"
#include "platform/text_line.h"

namespace ranklist::platform {

namespace {

constexpr std::size_t kWriteBuffer = 64 * 1024;
// From this size on, a file is let go of on a thread of its own (FileTable::letGo).
constexpr off_t kLargeFile = off_t{4} << 20;

enum class SlotKind { kFree, kInput, kRecords, kOutput };

// Reads a text file for the line reader.
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t size, Location location) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throwErrno(errno, FailureCode::kPathFileAccessError, location);
    }
  }

 private:
  int fd_;
};

int openOrFail(const std::string& path, int flags, FailureCode missing, FailureCode fallback,
               Location location) {
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno == ENOENT) throw RunFailure(missing, location);
    throwErrno(errno, fallback, location);
  }
}

// Remakes the plain file at `path` empty, keeping its mode; -1 where it is not a plain file
// of ours that we may write, changing nothing then (or, should the new file fail, leaving
// the name free for the caller's plain open to report why). `held` gets the old file, still
// open, for the caller to let go of.
int remakePlainFile(const std::string& path, int& held) {
  struct stat old;
  if (::lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink != 1 ||
      old.st_uid != ::geteuid()) {
    return -1;
  }
  // A file we may not write must still refuse the run, as emptying it would.
  const int previous = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (previous < 0) return -1;
  if (::unlink(path.c_str()) != 0) {
    ::close(previous);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    ::close(previous);
    return -1;
  }
  held = previous;
  [[maybe_unused]] const int kept = ::fchmod(fd, old.st_mode & 07777);
  struct stat made;
  if (::fstat(fd, &made) == 0 && made.st_gid != old.st_gid) {
    [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  return fd;
}

// A folder opens for reading on the host; the program treats it as refused.
void refuseFolder(int fd, Location location) {
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw RunFailure(FailureCode::kPathFileAccessError, location);
  }
}

}  // namespace

struct FileTable::Slot {
  SlotKind kind = SlotKind::kFree;
  int fd = -1;
  HostFile file;
  std::unique_ptr<TextLineReader> reader;
  std::string pending;  // output not yet written
};

FileTable::FileTable(const std::string& currentDirectory)
    : currentDirectory_(absoluteDirectory(currentDirectory)) {
  for (auto& slot : slots_) slot = std::make_unique<Slot>();
}

FileTable::~FileTable() {
  for (int number = 1; number <= kFileNumbers; ++number) {
    try {
      close(number, Location{});
    } catch (const RunFailure&) {
      // Nothing is left to report to at this point.
    }
  }
}

HostFile FileTable::resolve(std::string_view path, Location location) const {
  return resolveHostPath(path, currentDirectory_, location);
}

FileTable::Slot& FileTable::slotFor(int number, Location location) const {
  if (number < 1 || number > kFileNumbers) {
    throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  }
  return *slots_[number - 1];
}

FileTable::Slot& FileTable::freeSlot(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kFree) throw RunFailure(FailureCode::kFileAlreadyOpen, location);
  return slot;
}

bool FileTable::isOpen(int number) const {
  return number >= 1 && number <= kFileNumbers && slots_[number - 1]->kind != SlotKind::kFree;
}

void FileTable::openInput(int number, std::string_view path, Location location) {
  Slot& slot = freeSlot(number, location);
  HostFile file = resolve(path, location);
  int fd = openOrFail(file.path, O_RDONLY, FailureCode::kFileNotFound, FailureCode::kFileNotFound,
                      location);
  refuseFolder(fd, location);
  slot.kind = SlotKind::kInput;
  slot.fd = fd;
  slot.file = std::move(file);
  slot.reader = std::make_unique<TextLineReader>(std::make_unique<FdSource>(fd));
}

void FileTable::openOutput(int number, std::string_view path, Location location, Replace replace) {
  Slot& slot = freeSlot(number, location);
  HostFile file = resolve(path, location);
  for (const auto& other : slots_) {
    if (other->kind != SlotKind::kFree && sameHostFile(other->file, file)) {
      throw RunFailure(FailureCode::kFileAlreadyOpen, location);
    }
  }
  int held = -1;
  int fd = replace == Replace::kFresh ? remakePlainFile(file.path, held) : -1;
  if (held >= 0) letGo(held);
  if (fd < 0) {
    fd = openOrFail(file.path, O_WRONLY | O_CREAT | O_TRUNC, FailureCode::kPathNotFound,
                    FailureCode::kTooManyFiles, location);
  }
  slot.kind = SlotKind::kOutput;
  slot.fd = fd;
  slot.file = std::move(file);
  slot.pending.reserve(2 * kWriteBuffer);
}

void FileTable::openRecords(int number, std::string_view path, Location location) {
  Slot& slot = freeSlot(number, location);
  HostFile file = resolve(path, location);
  int fd = -1;
  // The records are only read: asking the host not to note each read's access time saves a
  // little on every record. Only the file's owner may ask; anyone else reads it plainly.
  int flags = O_RDONLY | O_CLOEXEC | O_NOATIME;
  for (;;) {
    fd = ::open(file.path.c_str(), flags);
    if (fd >= 0) break;
    if (errno == EINTR) continue;
    if (errno == EPERM && (flags & O_NOATIME) != 0) {
      flags &= ~O_NOATIME;
      continue;
    }
    if (errno != ENOENT) throwErrno(errno, FailureCode::kPathFileAccessError, location);
    // Missing: create it empty, and read it like any other.
    fd = openOrFail(file.path, O_RDONLY | O_CREAT, FailureCode::kPathNotFound,
                    FailureCode::kPathFileAccessError, location);
    break;
  }
  refuseFolder(fd, location);
  slot.kind = SlotKind::kRecords;
  slot.fd = fd;
  slot.file = std::move(file);
}

std::uint64_t FileTable::length(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind == SlotKind::kFree) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  struct stat info;
  if (::fstat(slot.fd, &info) != 0) throwErrno(errno, FailureCode::kPathFileAccessError, location);
  return static_cast<std::uint64_t>(info.st_size) + slot.pending.size();
}

void FileTable::readRecord(int number, std::uint64_t index, std::span<char> record,
                           Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kRecords) {
    throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  }
  const auto offset = static_cast<off_t>(index * record.size());
  ssize_t got;
  do {
    got = ::pread(slot.fd, record.data(), record.size(), offset);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throwErrno(errno, FailureCode::kPathFileAccessError, location);
  std::memset(record.data() + got, 0, record.size() - static_cast<std::size_t>(got));
}

TextLineReader& FileTable::lineReader(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kInput) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  return *slot.reader;
}

void FileTable::write(int number, std::string_view bytes, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kOutput) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  slot.pending.append(bytes);
  if (slot.pending.size() >= kWriteBuffer) flush(slot, location, kWriteBuffer);
}

void FileTable::flush(Slot& slot, Location location, std::size_t unit) {
  // Only whole units go out before the close: writes at aligned offsets let the host keep
  // the file in large cache pages, which a large work file's sorts read and free faster.
  const std::size_t size = slot.pending.size() / unit * unit;
  std::size_t done = 0;
  while (done < size) {
    ssize_t put = ::write(slot.fd, slot.pending.data() + done, size - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // A short write is a full disk; the file is closed at once without the rest.
    int error = put == 0 ? ENOSPC : errno;
    ::close(slot.fd);
    slot = Slot{};
    throwErrno(error, FailureCode::kPathFileAccessError, location);
  }
  slot.pending.erase(0, size);
}

void FileTable::close(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind == SlotKind::kFree) return;
  if (slot.kind == SlotKind::kOutput) flush(slot, location, 1);  // frees the slot if it fails
  int fd = slot.fd;
  bool wasOutput = slot.kind == SlotKind::kOutput;
  slot = Slot{};
  if (!wasOutput) {
    letGo(fd);
  } else if (::close(fd) != 0 && errno != EINTR) {
    throwErrno(errno, FailureCode::kPathFileAccessError, location);
  }
}

void FileTable::letGo(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_size < kLargeFile) {
    ::close(fd);
    return;
  }
  try {
    letGoThread_ = std::jthread([fd] { ::close(fd); });  // waits for the one before
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

void FileTable::closeAll(Location location) {
  for (int number = 1; number <= kFileNumbers; ++number) close(number, location);
}

std::string readTextLine(FileTable& files, int number, Location location) {
  return files.lineReader(number, location).readLine(location);
}

}  // namespace ranklist::platform
