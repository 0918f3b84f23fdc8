// The file calls of a POSIX host (platform/host_files.h), with the tuning that
// pays on Linux: records read without access-time updates, scratch files made
// anew instead of emptied, and large files let go of on a thread of their own.

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

bool plainOrFolder(const struct stat& info) {
  return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

// One open of `path` that never waits: O_NONBLOCK keeps it from waiting for a FIFO's other
// end (a FIFO opened for writing with no reader is ENXIO already), and whatever opened that
// is not a plain file or a folder (a FIFO, socket or device) is closed again at once: -1
// with errno ENXIO. A folder passes, for the caller's own check. -1 with the host's errno
// on any other failure.
int openNoWait(const std::string& path, int flags) {
  struct stat info;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !plainOrFolder(info)) {
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  return fd;
}

int openOrFail(const std::string& path, int flags, FailureCode missing, FailureCode fallback,
               Location location) {
  const int fd = openNoWait(path, flags | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno == ENOENT) throw RunFailure(missing, location);
  throwErrno(errno, fallback, location);
}

// The folder holding the host path `path`.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The user database's name of `uid`, where it has one.
std::optional<std::string> accountName(uid_t uid) {
  std::vector<char> buffer(4096);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return std::nullopt;
  return std::string(found->pw_name);
}

// The user database's name of `uid`, else its number.
std::string userName(uid_t uid) { return accountName(uid).value_or(std::to_string(uid)); }

// Flushes the file or folder `path` (opened with `flags`) to the disk: 0, or the host's error.
// A file system that cannot flush a folder (EINVAL) has nothing to flush.
int flushed(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return errno;
  int done;
  do {
    done = ::fsync(fd);
  } while (done != 0 && errno == EINTR);
  const int error = done == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return error;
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
  const int previous = openNoWait(path, O_WRONLY | O_CLOEXEC);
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
    // Without waiting (openOrFail): a FIFO opened for reading waits for a writer, and a run
    // that hangs holds the folder's lock for every later night. A FIFO, socket or device is
    // "Device unavailable" there.
    int fd = openOrFail(path, O_RDONLY, FailureCode::kFileNotFound, FailureCode::kFileNotFound,
                        location);
    refuseFolder(fd, location);
    return handleOf(fd);
  }

  HostHandle openForRecords(const std::string& path, Location location) override {
    // The records are only read: asking the host not to note each read's access time saves a
    // little on every record. Only the file's owner may ask; anyone else reads it plainly.
    int fd = openNoWait(path, O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = openNoWait(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) throwErrno(errno, FailureCode::kPathFileAccessError, location);
      // Missing: create it empty, and read it like any other.
      fd = openOrFail(path, O_RDONLY | O_CREAT, FailureCode::kPathNotFound,
                      FailureCode::kPathFileAccessError, location);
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
    // On the disk before it takes the name, and the folder's new entry after: a power cut
    // then leaves the old file or the new one, never an empty or torn one, whatever the
    // file system's habits with renames.
    int error = flushed(beside, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (error == 0 && ::rename(beside.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
      ::unlink(beside.c_str());
      forgetBeside(beside);
      throwErrno(error, FailureCode::kPathFileAccessError, location);
    }
    forgetBeside(beside);
    error = flushed(folderOf(path), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (error != 0) throwErrno(error, FailureCode::kPathFileAccessError, location);
  }

  void discard(const std::string& beside) override {
    ::unlink(beside.c_str());
    forgetBeside(beside);
  }

  void reserve(HostHandle file, std::uint64_t size, Location location) override {
    // Only a plain file has room to reserve; a device or a pipe takes what it is given.
    const int fd = fdOf(file);
    struct stat info;
    if (size == 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    // A file size limit refuses the text as a full disk would, before any old byte changes.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
      throwErrno(EFBIG, FailureCode::kPathFileAccessError, location);
    }
    // The room is taken beyond the file's end without moving it, so a reader sees the old
    // text until it is overwritten. A host that cannot keep the size grows the file, which
    // a reader sees as a tail of NUL bytes: the length is noted, and the file is cut back
    // to it should the run fail or be stopped before the new text is in.
    rememberReserved(fd, info.st_size);
    reserved_.push_back({fd, info.st_size});
    int error = 0;
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
      error = errno;
      if (error != EINTR) break;
      error = 0;
    }
    if (error == EOPNOTSUPP || error == ENOSYS) {
      do {
        error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
      } while (error == EINTR);
    }
    // A file system that cannot reserve is written as before.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL && error != ENODEV) {
      cutBack(fd);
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
    forgetReservation(fdOf(file));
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

  bool trusted(const std::string& path) override {
    struct stat found;
    if (::lstat(path.c_str(), &found) != 0) return true;  // nothing there to follow or read
    struct stat holder;
    if (::stat(folderOf(path).c_str(), &holder) != 0) return false;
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

  std::string ownerOf(const std::string& path) override {
    struct stat found;
    if (::lstat(path.c_str(), &found) != 0) return {};
    const std::string uid = "uid " + std::to_string(found.st_uid);
    const std::optional<std::string> name = accountName(found.st_uid);
    return name ? "user " + *name + " (" + uid + ")" : uid;
  }

  LockState lockExclusive(const std::string& path, HostHandle& held,
                          std::chrono::milliseconds patience) override {
    // The lock is the folder's, not the file's: an editor saves RANKLIST.CFG by renaming a
    // new file over it, and two boards' nodes may rename their own into one folder, so a
    // lock of the file would let a second run lock the new file while the first still
    // runs. flock: the lock belongs to this open description, goes with the last process
    // holding it however that ends, and a folder open only for reading is enough. The
    // descriptor is inherited by the commands we start (the one without close-on-exec), so
    // a sorter outliving a killed run keeps the folder locked.
    const int file = openNoWait(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return LockState::kNone;
    struct stat info;
    const bool plain = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    ::close(file);
    if (!plain) return LockState::kNone;
    const std::string folder = folderOf(path);
    // Asked again and again rather than waited for in one call, so the wait has an end.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0) return LockState::kNone;
      int locked;
      do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
      } while (locked != 0 && errno == EINTR);
      const int error = errno;
      if (locked == 0) {
        // Still the folder of that name (not one renamed away meanwhile): else again.
        struct stat now, named;
        if (::fstat(fd, &now) == 0 && ::stat(folder.c_str(), &named) == 0 &&
            now.st_dev == named.st_dev && now.st_ino == named.st_ino) {
          held = handleOf(fd);
          return LockState::kHeld;
        }
        ::close(fd);
        continue;
      }
      ::close(fd);
      const auto now = std::chrono::steady_clock::now();
      if (error != EWOULDBLOCK) return LockState::kNone;
      if (now >= deadline) return LockState::kBusy;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(200));
    }
  }

  std::string lockHolder(const std::string& path) override {
    // /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the file as
    // major:minor (hex) and inode; a waiter's line has "->" after the number.
    struct stat info;
    if (::stat(folderOf(path).c_str(), &info) != 0) return {};
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
      std::istringstream fields(line);
      std::string number, kind, mode, access, pid, where;
      fields >> number >> kind;
      if (kind != "FLOCK") continue;
      fields >> mode >> access >> pid >> where;
      if (where != file) continue;
      std::ifstream comm("/proc/" + pid + "/comm");
      std::string name;
      std::getline(comm, name);
      return "process " + pid + (name.empty() ? "" : " (" + name + ")");
    }
    return {};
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
    forgetReservation(fdOf(file));
    if (::close(fdOf(file)) != 0 && errno != EINTR) {
      throwErrno(errno, FailureCode::kPathFileAccessError, location);
    }
  }

  void release(HostHandle file) override {
    cutBack(fdOf(file));
    letGo(fdOf(file));
  }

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
    found.link = found.named && S_ISLNK(info.st_mode);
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
  struct Reservation {
    int fd;
    off_t length;  // before the room was reserved
  };

  // A file whose room was reserved but that did not get its new text goes back to its old
  // length, which also gives back the room (nothing happens for any other file).
  void cutBack(int fd) {
    for (const Reservation& reservation : reserved_) {
      if (reservation.fd != fd) continue;
      [[maybe_unused]] const int cut = ::ftruncate(fd, reservation.length);
    }
    forgetReservation(fd);
  }

  void forgetReservation(int fd) {
    std::erase_if(reserved_, [fd](const Reservation& r) { return r.fd == fd; });
    forgetReserved(fd);
  }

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

  std::vector<Reservation> reserved_;  // in-place files reserved and not yet overwritten
  std::jthread letGoThread_;           // joined before the next one starts and with the host
};

}  // namespace

std::unique_ptr<HostFiles> makeHostFiles() {
  // A file size limit fails the write with EFBIG ("Disk full") instead of ending the
  // process by SIGXFSZ with no report and half-written files left.
  ::signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<PosixFiles>();
}

}  // namespace ranklist::platform
