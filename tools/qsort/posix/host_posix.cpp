// The sorter's host calls on POSIX: large memory blocks, worker threads, finding, reading and
// replacing FILE, and the signal handlers that keep a temporary file from being left behind.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <linux/magic.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "big_memory.h"
#include "exit_status.h"
#include "file_io.h"
#include "host.h"
#include "name_match.h"
#include "parallel.h"

namespace ranklist::qsort {
namespace {

// The size of a huge page, where the host has them.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// The new version is placed in the temporary file through mappings of at most this size,
// one at a time on each thread: the pages of a mapping count towards the process's memory, so
// with 8 threads the peak stays that of the sort's own tables.
constexpr std::size_t kPlaceWindowBytes = std::size_t{1} << 20;
// Room for it is made ahead in parts of this size, so that a stop waits for one part at most.
constexpr std::size_t kRoomPartBytes = std::size_t{8} << 20;
// Or else written by write() calls of at most this size: on ext4 larger writes were seen to
// slow down tenfold now and then (14 ms for each 8 MiB write against 1.5 ms), which writes of
// 1 MiB never showed.
constexpr std::size_t kWriteBytes = std::size_t{1} << 20;
// Smaller files are written with write(): for them the mapping costs more than it saves.
constexpr std::size_t kPlaceMinBytes = std::size_t{1} << 20;

// A large file is read in parts of at least this size, one thread each.
constexpr std::size_t kReadBytesPerPart = std::size_t{16} << 20;

// FILE's mapping is let go of in parts of at least this size, on at most this many threads.
// Unmapping 103 MiB of mapped file pages took 11 ms on one thread; dropping the page-table
// entries first in parts (madvise, which, unlike munmap, lets threads work side by side)
// took 6 ms on two threads and no less on more, which then only contended for the locks.
constexpr std::size_t kReleaseBytesPerPart = std::size_t{16} << 20;
constexpr unsigned kReleaseThreads = 4;

[[noreturn]] void fail(const std::string& what, int error) {
  throw IoError{what.empty() ? std::strerror(error) : what + ": " + std::strerror(error)};
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// What the bus-error and stop-signal handlers write and remove, set up beforehand: they may
// not allocate. One name is enough, and process-wide state is sound, because only one
// ReplacementFile exists at a time (one FILE per run of the program).
char busMessage[PATH_MAX + 64];
std::size_t busMessageLength = 0;
char busTempPath[PATH_MAX + 1];

std::atomic_flag busErrorSeen = ATOMIC_FLAG_INIT;

void onBusError(int) {
  // Several threads may meet pages that cannot be had at once; the first one reports and exits.
  if (busErrorSeen.test_and_set()) {
    for (;;) ::pause();
  }
  if (busTempPath[0] != '\0') ::unlink(busTempPath);
  [[maybe_unused]] const ssize_t wrote = ::write(STDERR_FILENO, busMessage, busMessageLength);
  ::_exit(kExitFileError);
}

// The signals that end a process by default and that a user or the system sends to stop it.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t stopSignalSet() {
  sigset_t stops;
  ::sigemptyset(&stops);
  for (int stop : kStopSignals) ::sigaddset(&stops, stop);
  return stops;
}

// Ctrl-C and the like while a new version is being written: the temporary file goes, then
// the signal takes its default course, so the caller still sees the process end by it.
void onStopSignal(int stop) {
  if (busTempPath[0] != '\0') ::unlink(busTempPath);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  ::sigaction(stop, &action, nullptr);
  ::raise(stop);
}

// Sets onStopSignal for the stop signals, except those the caller had ignored.
void removeTemporaryOnStop() {
  for (int stop : kStopSignals) {
    struct sigaction old = {};
    if (::sigaction(stop, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    ::sigaction(stop, &action, nullptr);
  }
}

// Sets the bus-error handler up for the mappings of `path`: the input, which another program
// may shorten, and the temporary file's, where tmpfs may fail to provide a page.
void watchBusErrors(const std::string& path) {
  const int length = std::snprintf(
      busMessage, sizeof busMessage,
      "QSORT: %s: the file shrank, or its new version could not be written, while being sorted\n",
      path.c_str());
  busMessageLength = std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof busMessage);
  struct sigaction action = {};
  action.sa_handler = onBusError;
  ::sigaction(SIGBUS, &action, nullptr);
}

// Maps `size` bytes of `fd` read-only into `contents`; false, changing nothing, where the host
// cannot map the file (an empty file, for one). Mapped rather than read: reading copies the
// whole file into fresh memory, and in a run that memory is taken while ranklist lets go of
// the previous work file, which made the first sort's read take 50-70 ms on ext4.
bool mapWhole(int fd, std::size_t size, const std::string& path, FileContents& contents) {
  if (size == 0) return false;
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return false;
  // Read once, front to back. Said so, the host also skips marking each page as recently
  // used when the mapping is let go of (work done for nothing, as the pages are freed then
  // or are a cache's to age): 8 ms became 3 when unmapping 103 MiB.
  ::madvise(mapped, size, MADV_SEQUENTIAL);
  watchBusErrors(path);
  contents.bytes =
      std::unique_ptr<char[], ReleaseContents>(static_cast<char*>(mapped), ReleaseContents{size});
  contents.size = size;
  return true;
}

// Reads `size` bytes of `fd` into a new buffer in `contents`, in parts on up to `threads`.
void readWhole(int fd, std::size_t size, unsigned threads, FileContents& contents) {
  contents.bytes = std::unique_ptr<char[], ReleaseContents>(
      std::make_unique_for_overwrite<char[]>(size + 1).release(), ReleaseContents{});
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
}

// One component of the path still to walk. `fromFile`: written in FILE itself, so the lookup
// rule for letter case applies; a link's target names its entries exactly. `restart`: the
// first component of an absolute link target, which starts again from the root.
struct Step {
  std::string name;
  bool fromFile;
  bool restart;
};

// More links than this on one path is a loop, as the host itself counts.
constexpr unsigned kMaxLinks = 40;

// Puts the components of `text` on `steps`, so that its first is taken next.
void pushSteps(std::vector<Step>& steps, const std::string& text, bool fromFile) {
  std::vector<Step> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(Step{text.substr(start, end - start), fromFile, false});
    start = end + 1;
  }
  if (text.starts_with('/')) {
    if (parts.empty()) parts.push_back(Step{".", fromFile, false});
    parts.front().restart = true;
  }
  steps.insert(steps.end(), parts.rbegin(), parts.rend());
}

// The entry of `folder` that the lookup rule takes for `name` in other letters, if any.
// The trust rule: in a folder that anyone but its owner may write, an entry (a link, a
// folder, the file) is used only when it belongs to the user running the sort or to the
// folder's owner, so a user who may only write into the board's folder can neither point
// FILE at a file elsewhere nor hand the sort his own (the rule Linux applies to links in
// sticky folders, here to every entry in every such folder).
bool entryTrusted(const std::string& folder, const struct stat& entry) {
  struct stat holder;
  if (::stat(folder.c_str(), &holder) != 0) fail("", errno);
  if ((holder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return entry.st_uid == ::geteuid() || entry.st_uid == holder.st_uid;
}

// The entry of `folder` that the letter-case rule picks for `name`, among those the trust
// rule lets the sort use (a planted one is passed over).
const std::string* entryInOtherLetters(const std::string& folder, const std::string& name) {
  thread_local std::vector<std::string> entries;
  entries.clear();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  while (const dirent* entry = ::readdir(dir)) {
    std::string found = entry->d_name;
    struct stat info;
    if (found.size() != name.size() ||
        ::lstat((folder == "/" ? "/" : folder + "/").append(found).c_str(), &info) != 0 ||
        !entryTrusted(folder, info)) {
      continue;
    }
    entries.push_back(std::move(found));
  }
  ::closedir(dir);
  return matchingEntry(name, entries);
}

// What the link at `path` holds.
std::string linkTarget(const std::string& path, const struct stat& info) {
  std::string target(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, '\0');
  for (;;) {
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got < 0) fail("", errno);
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

void* allocateBig(std::size_t bytes) {
  if (bytes < kBigBlockBytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only advice: where the host has no huge pages the block works the same. Offered only
  // where the block holds a huge page for each processor: the first write to one clears all
  // of it while the other threads that reach it wait. Filling and sorting the sort's words
  // for 1,000,000 lines (two tables of 8 MiB) on 8 threads took 16-25 ms in huge pages and
  // 8-9 ms in small ones; on two processors the huge pages are faster.
  if (bytes / kHugePageBytes >= usableProcessors()) ::madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void releaseBig(void* block, std::size_t bytes) noexcept {
  if (bytes < kBigBlockBytes) {
    std::free(block);
  } else {
    ::munmap(block, bytes);
  }
}

unsigned usableProcessors() {
  // The affinity, not the machine's count: a sort run under taskset on two processors gains
  // nothing from eight threads, which then only wait for each other.
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

std::thread startWorkerThread(std::function<void()> body) {
  // A new thread inherits the mask of the thread that starts it.
  const sigset_t stops = stopSignalSet();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &stops, &before);
  try {
    std::thread worker(std::move(body));
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return worker;
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
}

std::string findFile(const std::string& path) {
  // Each component of FILE as written where such an entry exists, else the entry the lookup
  // rule picks from its folder's listing; the components of a link's target are used as the
  // link gives them. Every link met on the way is checked against the trust rule before it is
  // followed. The result names no link: the file is then opened as found.
  std::string found = "/";
  if (!path.starts_with('/')) {
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) fail("", errno);
    found = here;
    ::free(here);
  }
  std::vector<Step> steps;  // what is left to walk, the next step last
  pushSteps(steps, path, true);
  unsigned links = 0;
  while (!steps.empty()) {
    const Step step = std::move(steps.back());
    steps.pop_back();
    if (step.restart) found = "/";
    if (step.name == ".") continue;
    if (step.name == "..") {
      const std::size_t slash = found.rfind('/');
      found.erase(slash == 0 || slash == std::string::npos ? 1 : slash);
      continue;
    }
    const std::string folder = found;
    std::string next = (found == "/" ? "" : found) + "/" + step.name;
    struct stat info;
    if (::lstat(next.c_str(), &info) != 0) {
      if (errno != ENOENT || !step.fromFile) fail("", errno);
      if (const std::string* match = entryInOtherLetters(folder, step.name)) {
        next = (found == "/" ? "" : found) + "/" + *match;
      }
      if (::lstat(next.c_str(), &info) != 0) fail("", errno);
    }
    if (S_ISLNK(info.st_mode) && !entryTrusted(folder, info)) {
      throw IoError{"not following " + next + ", a link of another user in a folder others may write"};
    }
    if (!entryTrusted(folder, info)) {
      throw IoError{"not using " + next + ", another user's in a folder others may write"};
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) fail("", ELOOP);
      pushSteps(steps, linkTarget(next, info), false);
      continue;
    }
    if (!S_ISDIR(info.st_mode) && (!steps.empty() || path.ends_with('/'))) fail("", ENOTDIR);
    found = std::move(next);
  }
  return found;
}

void ReleaseContents::operator()(char* bytes) const {
  if (mappedSize != 0) {
    // Only the entries are dropped: the pages stay the file's, and the unmap that follows
    // frees them where nothing else holds the file. A part that could not run leaves its
    // entries to the unmap.
    try {
      const std::size_t parts = partCount(mappedSize, kReleaseBytesPerPart,
                                          std::min(usableProcessors(), kReleaseThreads));
      if (parts > 1) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        forEachPart(mappedSize, parts, [&](std::size_t, std::size_t first, std::size_t last) {
          const std::size_t from = first / page * page;
          const std::size_t until = last == mappedSize ? last : last / page * page;
          if (until > from) ::madvise(bytes + from, until - from, MADV_DONTNEED);
        });
      }
    } catch (...) {
    }
    ::munmap(bytes, mappedSize);
  } else {
    delete[] bytes;
  }
}

FileContents readWholeFile(const std::string& path, unsigned threads) {
  // The path from findFile names no link; one put there since is not followed. A FIFO must
  // not hold the sort waiting for a writer: opened without waiting, refused as not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) fail("", errno);
  FileContents contents;
  try {
    struct stat info;
    if (::fstat(fd, &info) != 0) fail("", errno);
    if (!S_ISREG(info.st_mode)) throw IoError{"not a regular file"};
    contents.kept = {info.st_uid, info.st_gid, static_cast<std::uint32_t>(info.st_mode & 07777)};
    const auto size = static_cast<std::size_t>(info.st_size);
    if (!mapWhole(fd, size, path, contents)) readWhole(fd, size, threads, contents);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return contents;
}

namespace {

// Whether a new version of `size` bytes goes into the file `fd` by placing (see writeSorted)
// rather than by write() calls.
bool placedIn(int fd, std::uint64_t size, unsigned threads) {
  struct statfs room;
  return size >= kPlaceMinBytes && threads >= 2 && ::fstatfs(fd, &room) == 0 &&
         room.f_type == TMPFS_MAGIC &&
         static_cast<std::uint64_t>(room.f_bavail) * room.f_bsize >= size;
}

}  // namespace

// The room for a new version that is to be placed: its tmpfs pages, made by fallocate on a
// thread of its own from the start of the file while the lines are cut and sorted, so that
// making them overlaps the sort instead of following it. When the placing starts, the thread
// stops after the part it is making, and the copying threads make the rest at their first
// writes, side by side; a made page is cleared at its first write, on the copying thread.
// On 15 processors a pass went from 1.39 to 1.19 times a cp of the same file (medians of 21).
struct ReplacementFile::Room {
  std::uint64_t size = 0;
  std::thread maker;
  std::atomic<bool> stop{false};  // set when the placing starts, or the sort failed
  int error = 0;                  // why a fallocate failed, read after the join

  // Stops the thread after the part it is making and waits for it.
  void finish() {
    stop = true;
    if (maker.joinable()) maker.join();
  }
};

ReplacementFile::ReplacementFile(const std::string& target, const KeptAttributes& kept)
    : target_(target),
      tempPath_(folderOf(target) + "/" + temporaryNamePrefix(static_cast<std::uint64_t>(::getpid())) +
                "XXXXXX") {
  removeTemporaryOnStop();
  // A file size limit then fails the write (EFBIG), which removes the temporary file, instead
  // of ending the process by SIGXFSZ with the file left behind.
  ::signal(SIGXFSZ, SIG_IGN);
  // No stop signal between the file's creation and the handlers knowing its name. The worker
  // threads have them blocked from their start (startWorkerThread), so this thread is the
  // only one that can take them.
  const sigset_t stops = stopSignalSet();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &stops, &before);
  const int fd = ::mkostemp(tempPath_.data(), O_CLOEXEC);
  const int createError = errno;
  handle_ = fd;
  if (fd >= 0 && tempPath_.size() < sizeof busTempPath) {
    std::memcpy(busTempPath, tempPath_.c_str(), tempPath_.size() + 1);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) fail("cannot create a temporary file", createError);
  // Keeping the owner needs privileges the caller may lack; the mode is what matters.
  const auto owner = static_cast<uid_t>(kept.owner);
  const auto group = static_cast<gid_t>(kept.group);
  if (::fchown(fd, owner, group) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), group);
  }
  if (::fchmod(fd, static_cast<mode_t>(kept.mode)) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(tempPath_.c_str());
    fail("cannot set the mode of the temporary file", error);
  }
}

ReplacementFile::~ReplacementFile() {
  if (room_ != nullptr) room_->finish();
  busTempPath[0] = '\0';
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void ReplacementFile::write(const char* bytes, std::size_t size) {
  while (size != 0) {
    const ssize_t wrote = ::write(static_cast<int>(handle_), bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) fail("cannot write the temporary file", errno);
    if (wrote == 0) fail("cannot write the temporary file", ENOSPC);
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
}

void ReplacementFile::reserve(std::uint64_t size, unsigned threads) {
  const int fd = static_cast<int>(handle_);
  if (room_ != nullptr || !placedIn(fd, size, threads)) return;
  room_ = std::make_unique<Room>();
  room_->size = size;
  try {
    room_->maker = startWorkerThread([fd, &room = *room_] {
      for (std::uint64_t at = 0; at < room.size && !room.stop; at += kRoomPartBytes) {
        const auto length =
            static_cast<off_t>(std::min<std::uint64_t>(kRoomPartBytes, room.size - at));
        int made = 0;
        do {
          made = ::fallocate(fd, 0, static_cast<off_t>(at), length);
        } while (made != 0 && errno == EINTR);
        if (made != 0) {
          room.error = errno;
          return;
        }
      }
    });
  } catch (const std::system_error&) {
    // No thread: the pages are made as they are first written.
  }
}

// On tmpfs the new version is placed by copying its pieces on several threads straight into
// shared mappings of the temporary file: the host takes the writes into one file one at a
// time, and its pages are memory, which the copying threads then make side by side (those
// that reserve() made ahead they only fill). The free room is checked first, so a full file
// system fails here, before anything is copied, as does a failure of the pages made ahead;
// a file size limit fails their fallocate or the ftruncate. On a disk file system every first
// write to a page of such a mapping goes through the file system's own fault handling (a
// journal transaction, the block's allocation), which costs more than write() saves: there,
// as with too little room, small files or a single processor, the copying overlaps write()
// calls of 1 MiB instead (writeLayout), which report what failed. A page that tmpfs still
// cannot provide during the copy (another program filled it meanwhile) ends the sort by
// SIGBUS, whose handler removes the temporary file.
void ReplacementFile::writeSorted(const SortedLayout& layout, unsigned threads) {
  const int fd = static_cast<int>(handle_);
  const std::uint64_t size = layout.size();
  bool placing = false;
  if (room_ != nullptr) room_->finish();
  if (room_ != nullptr && room_->size == size) {
    if (room_->error != 0) fail("cannot write the temporary file", room_->error);
    placing = true;
  } else {
    // Room made for another size is given back, so that nothing of it stays in the file.
    if (room_ != nullptr && ::ftruncate(fd, 0) != 0) fail("cannot write the temporary file", errno);
    placing = placedIn(fd, size, threads);
  }
  if (!placing) {
    writeLayout(layout, threads, kWriteBytes,
                [this](const char* bytes, std::size_t count) { write(bytes, count); });
    return;
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    fail("cannot write the temporary file", errno);
  }
  watchBusErrors(target_);
  std::vector<std::pair<std::size_t, std::size_t>> windows;  // runs of pieces [first, last)
  forEachWindow(layout, kPlaceWindowBytes,
                [&](std::size_t first, std::size_t last) { windows.emplace_back(first, last); });
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The address space one page table maps (a page of entries of 8 bytes): 2 MiB for pages of
  // 4 KiB. A window larger than that would only span two.
  const std::uintptr_t tableSpan = page / sizeof(void*) * page;
  // A window is longer than kPlaceWindowBytes where it is one long line or the tail.
  std::size_t longest = 0;
  for (const auto& [first, last] : windows) {
    longest = std::max<std::size_t>(longest, layout.start(last) - layout.start(first) + page);
  }
  std::atomic<std::size_t> next{0};
  std::atomic<int> error{0};
  const std::size_t parts = std::min<std::size_t>(std::max(threads, 1u), windows.size());
  forEachPart(parts, parts, [&](std::size_t, std::size_t, std::size_t) {
    // Each thread maps its windows into address space of its own that starts where a page
    // table does: the first writes of two threads then never wait for the same page table's
    // lock, as they did in one window that all threads shared (placing took 33-38 ms, now
    // 27-29). Each window replaces the one before in place, which lets go of its pages on
    // this thread, side by side with the others.
    const std::size_t areaBytes = longest + tableSpan;
    void* area = ::mmap(nullptr, areaBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
      error = errno;
      return;
    }
    void* const at = reinterpret_cast<void*>(
        (reinterpret_cast<std::uintptr_t>(area) + tableSpan - 1) / tableSpan * tableSpan);
    for (std::size_t w = next++; w < windows.size() && error == 0; w = next++) {
      const auto [first, last] = windows[w];
      const std::uint64_t from = layout.start(first) / page * page;
      const auto length = static_cast<std::size_t>(layout.start(last) - from);
      void* mapped = ::mmap(at, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd,
                            static_cast<off_t>(from));
      if (mapped == MAP_FAILED) {
        error = errno;
        break;
      }
      for (std::size_t piece = first; piece < last; ++piece) {
        layout.copy(piece, static_cast<char*>(mapped) + (layout.start(piece) - from));
      }
    }
    ::munmap(area, areaBytes);
  });
  if (error != 0) fail("cannot write the temporary file", error);
}

void ReplacementFile::commit() {
  // No sync: swapping the names alone makes the replacement whole for every reader and
  // against a failed sort, and waiting for the disk would cost more than the whole sort of a
  // large work file, which every run rebuilds from the user file anyway. The swap, rather
  // than a rename over the target, also keeps ext4 from writing the new file out during the
  // rename (its guard for replacements that were never synced).
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (::close(fd) != 0) fail("cannot write the temporary file", errno);
  if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    // The old version now has the temporary name (and goes on a stop signal meanwhile too).
    ::unlink(tempPath_.c_str());
  } else if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    // Where names cannot be swapped (the file system, or the target went), a plain rename.
    fail("cannot replace the file", errno);
  }
  busTempPath[0] = '\0';
  tempPath_.clear();
}

}  // namespace ranklist::qsort
