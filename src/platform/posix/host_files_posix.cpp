// The file calls of a POSIX host (platform/host_files.h), with the tuning that
// pays on Linux: records read without access-time updates, scratch files made
// anew instead of emptied, and large files let go of on a thread of their own.

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/host_files.h"
#include "platform/leftover_name.h"
#include "platform/posix/host_errors_posix.h"
#include "platform/posix/stop_cleanup_posix.h"

namespace ranklist::platform {

namespace {

// From this size on, a file is let go of on a thread of its own (PosixFiles::letGo).
constexpr off_t kLargeFile = off_t{4} << 20;

int fdOf(HostHandle file) { return static_cast<int>(file.value); }
HostHandle handleOf(int fd) { return HostHandle{fd}; }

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

// The user database's name of `uid`, else its number.
std::string userName(uid_t uid) {
  std::vector<char> buffer(4096);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return found ? std::string(found->pw_name) : std::to_string(uid);
}

// Whether `old` is a plain file of ours with one name that we may write: one that may be
// replaced by another file under its name without anyone but us noticing.
bool replaceable(const std::string& path, const struct stat& old) {
  return S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_uid == ::geteuid() &&
         (old.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// Gives the file `fd` the mode and group of `old`, as far as the host lets us.
void keepModeAndGroup(int fd, const struct stat& old) {
  [[maybe_unused]] const int kept = ::fchmod(fd, old.st_mode & 07777);
  struct stat made;
  if (::fstat(fd, &made) == 0 && made.st_gid != old.st_gid) {
    [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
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
  keepModeAndGroup(fd, old);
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

// Only regular files (and folders, refused above) are read: a FIFO, socket or device where
// a file of the run should be is "Device unavailable".
void refuseDevice(int fd, Location location) {
  struct stat info;
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw RunFailure(FailureCode::kDeviceUnavailable, location);
  }
}

// Whether the process `pid` still runs. kill with no signal: ESRCH is a process that is
// gone, EPERM one of another user that runs. One that has ended but that no one has waited
// for yet (a zombie, as a sorter killed with its run becomes where nothing reaps orphans)
// runs no more either: Linux shows its state in /proc.
bool processRuns(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char text[512];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return true;
  const std::string_view stat(text, static_cast<std::size_t>(got));
  const std::size_t end = stat.rfind(')');  // the name in parentheses may hold anything
  if (end == std::string_view::npos || end + 2 >= stat.size()) return true;
  return stat[end + 2] != 'Z' && stat[end + 2] != 'X';
}

class PosixFiles : public HostFiles {
 public:
  HostHandle openForReading(const std::string& path, Location location) override {
    // Without waiting: a FIFO opened for reading waits for a writer, and a run that hangs
    // holds the folder's lock for every later night.
    int fd = openOrFail(path, O_RDONLY | O_NONBLOCK, FailureCode::kFileNotFound,
                        FailureCode::kFileNotFound, location);
    refuseFolder(fd, location);
    refuseDevice(fd, location);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return handleOf(fd);
  }

  HostHandle openForRecords(const std::string& path, Location location) override {
    int fd = -1;
    // The records are only read: asking the host not to note each read's access time saves a
    // little on every record. Only the file's owner may ask; anyone else reads it plainly.
    int flags = O_RDONLY | O_CLOEXEC | O_NOATIME;
    for (;;) {
      fd = ::open(path.c_str(), flags);
      if (fd >= 0) break;
      if (errno == EINTR) continue;
      if (errno == EPERM && (flags & O_NOATIME) != 0) {
        flags &= ~O_NOATIME;
        continue;
      }
      if (errno != ENOENT) throwErrno(errno, FailureCode::kPathFileAccessError, location);
      // Missing: create it empty, and read it like any other.
      fd = openOrFail(path, O_RDONLY | O_CREAT, FailureCode::kPathNotFound,
                      FailureCode::kPathFileAccessError, location);
      break;
    }
    refuseFolder(fd, location);
    return handleOf(fd);
  }

  HostHandle openForWriting(const std::string& path, Replace replace, Location location) override {
    // A scratch file that the next step replaces anyway is made anew rather than emptied:
    // ext4 writes a truncated file out at its close, which a fresh one is spared.
    int held = -1;
    int fd = replace == Replace::kFresh ? remakePlainFile(path, held) : -1;
    if (held >= 0) letGo(held);
    if (fd < 0) {
      fd = openOrFail(path, O_WRONLY | O_CREAT | O_TRUNC, FailureCode::kPathNotFound,
                      FailureCode::kTooManyFiles, location);
    }
    return handleOf(fd);
  }

  HostHandle openReplacement(const std::string& path, std::string& beside,
                             Location location) override {
    // The new file is made beside the old one under a hidden name that no path of the
    // program can name (the path form refuses a leading dot), then renamed over it.
    beside.clear();
    struct stat old;
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists || replaceable(path, old)) {
      const std::size_t slash = path.find_last_of('/');
      const std::string stem = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." +
                               std::to_string(::getpid()) + ".";
      for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        // Remembered before it exists, so a stop signal between the two cannot leave it.
        rememberBeside(name);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
          if (exists) keepModeAndGroup(fd, old);
          beside = name;
          return handleOf(fd);
        }
        const int error = errno;
        forgetBeside(name);
        if (error != EEXIST && error != EINTR) break;
      }
    }
    // In place: opened as a plain open for writing is (which also reports why nothing could
    // be made beside it), but not emptied; the table writes it once its group is complete.
    return handleOf(openOrFail(path, O_WRONLY | O_CREAT, FailureCode::kPathNotFound,
                               FailureCode::kTooManyFiles, location));
  }

  void putInPlace(const std::string& beside, const std::string& path, Location location) override {
    if (::rename(beside.c_str(), path.c_str()) != 0) {
      const int error = errno;
      ::unlink(beside.c_str());
      forgetBeside(beside);
      throwErrno(error, FailureCode::kPathFileAccessError, location);
    }
    forgetBeside(beside);
  }

  void discard(const std::string& beside) override {
    ::unlink(beside.c_str());
    forgetBeside(beside);
  }

  void reserve(HostHandle file, std::uint64_t size, Location location) override {
    // Only a plain file has room to reserve; a device or a pipe takes what it is given.
    struct stat info;
    if (size == 0 || ::fstat(fdOf(file), &info) != 0 || !S_ISREG(info.st_mode)) return;
    int error;
    do {
      error = ::posix_fallocate(fdOf(file), 0, static_cast<off_t>(size));
    } while (error == EINTR);
    // A file system that cannot reserve is written as before.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL && error != ENODEV) {
      throwErrno(error, FailureCode::kPathFileAccessError, location);
    }
  }

  void overwrite(HostHandle file, std::string_view bytes, Location location) override {
    struct stat info;
    const bool plain = ::fstat(fdOf(file), &info) == 0 && S_ISREG(info.st_mode);
    if (plain && ::lseek(fdOf(file), 0, SEEK_SET) != 0) {
      throwErrno(errno, FailureCode::kPathFileAccessError, location);
    }
    write(file, bytes, location);
    if (plain && ::ftruncate(fdOf(file), static_cast<off_t>(bytes.size())) != 0) {
      throwErrno(errno, FailureCode::kPathFileAccessError, location);
    }
  }

  void removeLeftovers(const std::string& folder, std::string_view prefix,
                       LeftoverTail tail) override {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* item = ::readdir(listing)) {
      const std::string_view name = item->d_name;
      const auto owner = static_cast<pid_t>(leftoverOwner(name, prefix, tail));
      if (owner > 0 && !processRuns(owner)) {
        ::unlink((folder + "/" + std::string(name)).c_str());
      }
    }
    ::closedir(listing);
  }

  bool trusted(const std::string& path, Trust what) override {
    struct stat found;
    if (::lstat(path.c_str(), &found) != 0) return true;  // nothing there to follow or read
    if (what == Trust::kLinks && !S_ISLNK(found.st_mode)) return true;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat holder;
    if (::stat(folder.c_str(), &holder) != 0) return false;
    if ((holder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return found.st_uid == ::geteuid() || found.st_uid == holder.st_uid;
  }

  std::optional<OtherOwner> otherOwner(const std::string& path, OwnerOf what) override {
    struct stat found;
    const int asked =
        what == OwnerOf::kEntry ? ::lstat(path.c_str(), &found) : ::stat(path.c_str(), &found);
    if (asked != 0 || found.st_uid == ::geteuid() || S_ISDIR(found.st_mode)) return std::nullopt;
    return OtherOwner{userName(found.st_uid), userName(::geteuid())};
  }

  bool lockExclusive(const std::string& path, HostHandle& held) override {
    // flock: the lock belongs to this open file description, goes with the last process
    // holding it however that ends, and the file being open only for reading is enough.
    // The descriptor is inherited by the commands we start (the one descriptor without
    // close-on-exec), so a sorter outliving a killed run keeps the folder locked.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      ::close(fd);
      return false;
    }
    held = handleOf(fd);
    return true;
  }

  std::size_t read(HostHandle file, char* buffer, std::size_t size, Location location) override {
    for (;;) {
      ssize_t got = ::read(fdOf(file), buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throwErrno(errno, FailureCode::kPathFileAccessError, location);
    }
  }

  std::size_t readAt(HostHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                     Location location) override {
    ssize_t got;
    do {
      got = ::pread(fdOf(file), buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) throwErrno(errno, FailureCode::kPathFileAccessError, location);
    return static_cast<std::size_t>(got);
  }

  std::uint64_t length(HostHandle file, Location location) override {
    struct stat info;
    if (::fstat(fdOf(file), &info) != 0) {
      throwErrno(errno, FailureCode::kPathFileAccessError, location);
    }
    return static_cast<std::uint64_t>(info.st_size);
  }

  void write(HostHandle file, std::string_view bytes, Location location) override {
    while (!bytes.empty()) {
      ssize_t put = ::write(fdOf(file), bytes.data(), bytes.size());
      if (put > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(put));
        continue;
      }
      if (put < 0 && errno == EINTR) continue;
      // A write that takes nothing is a full disk.
      throwErrno(put == 0 ? ENOSPC : errno, FailureCode::kPathFileAccessError, location);
    }
  }

  void close(HostHandle file, Location location) override {
    if (::close(fdOf(file)) != 0 && errno != EINTR) {
      throwErrno(errno, FailureCode::kPathFileAccessError, location);
    }
  }

  void release(HostHandle file) override { letGo(fdOf(file)); }

  std::optional<std::vector<std::string>> listFolder(const std::string& path,
                                                     Location location) override {
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) {
      if (errno == ENOENT || errno == ENOTDIR) {
        throw RunFailure(FailureCode::kPathNotFound, location);
      }
      return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(listing)) {
      std::string name = item->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(listing);
    return names;
  }

  HostEntry entry(const std::string& path) override {
    HostEntry found;
    struct stat info;
    found.named = ::lstat(path.c_str(), &info) == 0;
    if (found.named && ::stat(path.c_str(), &info) == 0) {
      found.exists = true;
      found.folder = S_ISDIR(info.st_mode);
      found.volume = static_cast<std::uint64_t>(info.st_dev);
      found.index = static_cast<std::uint64_t>(info.st_ino);
    }
    return found;
  }

  std::string absoluteDirectory(const std::string& directory) override {
    char resolved[PATH_MAX];
    if (::realpath(directory.c_str(), resolved) != nullptr) return resolved;
    return directory;
  }

  // One file system: an absolute path starts at "/", and a drive letter names nothing.
  std::string startDirectory(char drive, bool absolute,
                             const std::string& currentDirectory) override {
    static_cast<void>(drive);
    return absolute ? std::string("/") : currentDirectory;
  }

  // "/" is the only start a path names itself; anything else is below the current directory.
  std::string hostFilePath(const std::string& path, const std::string& currentDirectory) override {
    if (path.starts_with('/') || currentDirectory.empty()) return path;
    return currentDirectory + (currentDirectory.ends_with('/') ? "" : "/") + path;
  }

 private:
  // Closes a file that was read or replaced, whose close cannot fail. The last close of a
  // large file that nothing names any more makes the host free its pages (and its disk
  // blocks), tens of milliseconds for a large board's work file, so such a file is closed
  // on a thread of its own while the run goes on; the previous such thread is joined first.
  // A file that still has a name frees nothing at its close, so it is closed at once,
  // without waiting for the thread (the run's last read-back of the work file is one).
  void letGo(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_size < kLargeFile || info.st_nlink > 0) {
      ::close(fd);
      return;
    }
    try {
      letGoThread_ = std::jthread([fd] { ::close(fd); });  // waits for the one before
    } catch (const std::system_error&) {
      ::close(fd);
    }
  }

  std::jthread letGoThread_;  // joined before the next one starts and with the host
};

}  // namespace

std::unique_ptr<HostFiles> makeHostFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace ranklist::platform
