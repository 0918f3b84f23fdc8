// The sorter's host calls on Windows: large memory blocks, worker threads, reading FILE and
// replacing it, and the console handler that keeps a temporary file from being left behind.
// Names are code page 437 bytes and reach the wide-character calls as UTF-16.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "big_memory.h"
#include "file_io.h"
#include "host.h"

namespace ranklist::qsort {
namespace {

// Every file of ours is opened so that the board, ranklist and a node showing a bulletin are
// never locked out by it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most a single ReadFile or WriteFile call is given.
constexpr std::size_t kChunkBytes = std::size_t{16} << 20;

std::wstring wide(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  const int made = ::MultiByteToWideChar(437, 0, bytes.data(), size, text.data(), size);
  text.resize(static_cast<std::size_t>(std::max(made, 0)));
  return text;
}

// The host's reason in the words the POSIX build uses, so that reports read the same.
std::string reasonText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Cannot allocate memory";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    default:
      return "Windows error " + std::to_string(error);
  }
}

[[noreturn]] void fail(const std::string& what, DWORD error) {
  throw IoError{what.empty() ? reasonText(error) : what + ": " + reasonText(error)};
}

// Closes a handle when it goes out of scope.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

// The folder part of `path` with its separator ("C:\BBS\", "work/", "C:"), or "" for a bare
// name.
std::string folderPrefix(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) return path.substr(0, separator + 1);
  return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
}

// What the console handler removes. One name is enough, and process-wide state is sound,
// because only one ReplacementFile exists at a time (one FILE per run of the program). The
// mutex keeps the handler (which runs on a thread of its own) from seeing a name between the
// file's creation and its recording, or from deleting a name that is not ours.
std::mutex stopMutex;
std::wstring stopTempPath;

// Ctrl-C, Ctrl-Break or the console closing while a new version is being written: the
// temporary file goes (it is deleted when the process's handle closes), and the process ends
// at once with the status of a stopped program, never 0. TerminateProcess rather than the
// default handler's ExitProcess, whose library detach code could wait on a full output pipe.
BOOL WINAPI onConsoleStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  stopMutex.lock();  // kept: no new temporary file is made after this one is removed
  if (!stopTempPath.empty()) ::DeleteFileW(stopTempPath.c_str());
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  for (;;) ::Sleep(INFINITE);  // termination is under way
}

// A name for a temporary file that no other run is likely to pick at the same moment.
std::string temporaryName(unsigned attempt) {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  std::uint64_t mix = static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^
                      (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 20) ^ attempt;
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = temporaryNamePrefix(::GetCurrentProcessId());
  for (int i = 0; i < 6; ++i) {
    name.push_back(kLetters[mix % 36]);
    mix /= 36;
  }
  return name;
}

// Copies the whole of `from` over `to` from its start and ends `to` there.
void copyOver(HANDLE from, HANDLE to) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      fail("cannot read the temporary file", ::GetLastError());
    }
    if (got == 0) break;
    DWORD wrote = 0;
    if (!::WriteFile(to, buffer.data(), got, &wrote, nullptr) || wrote != got) {
      fail("cannot write over the file", ::GetLastError());
    }
  }
  if (!::SetEndOfFile(to)) fail("cannot write over the file", ::GetLastError());
}

}  // namespace

void* allocateBig(std::size_t bytes) {
  if (bytes < kBigBlockBytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  // Large pages need a privilege that a board's account lacks; plain pages serve.
  void* block = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void releaseBig(void* block, std::size_t bytes) noexcept {
  if (bytes < kBigBlockBytes) {
    std::free(block);
  } else {
    ::VirtualFree(block, 0, MEM_RELEASE);
  }
}

unsigned usableProcessors() {
  // The affinity, not the machine's count: a sort held to two processors gains nothing from
  // eight threads.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(__builtin_popcountll(static_cast<unsigned long long>(process)));
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

// Console stops are delivered on a thread of their own, never on a worker: nothing to block.
std::thread startWorkerThread(std::function<void()> body) { return std::thread(std::move(body)); }

// The host's file systems find names without regard to letter case themselves (so does wine
// on a POSIX file system), which is the lookup rule: the name is used as written.
std::string findFile(const std::string& path) { return path; }

void ReleaseContents::operator()(char* bytes) const { delete[] bytes; }

// Read, not mapped: a mapped view would keep FILE from being replaced or shortened until the
// sort ends, and replacing it is the point.
FileContents readWholeFile(const std::string& path, unsigned) {
  const std::wstring name = wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw IoError{"not a regular file"};
  }
  const HandleCloser file{::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) fail("", ::GetLastError());
  if (::GetFileType(file.handle) != FILE_TYPE_DISK) throw IoError{"not a regular file"};
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.handle, &size)) fail("", ::GetLastError());
  const auto total = static_cast<std::size_t>(size.QuadPart);
  FileContents contents;
  contents.bytes = std::unique_ptr<char[], ReleaseContents>(
      std::make_unique_for_overwrite<char[]>(total + 1).release(), ReleaseContents{});
  // A file that shrank while being read ends where the reading did.
  while (contents.size < total) {
    const auto want = static_cast<DWORD>(std::min(total - contents.size, kChunkBytes));
    DWORD got = 0;
    if (!::ReadFile(file.handle, contents.bytes.get() + contents.size, want, &got, nullptr)) {
      fail("cannot read", ::GetLastError());
    }
    if (got == 0) break;
    contents.size += got;
  }
  return contents;
}

ReplacementFile::ReplacementFile(const std::string& target, const KeptAttributes&)
    : target_(target) {
  static const bool handlerSet = ::SetConsoleCtrlHandler(onConsoleStop, TRUE) != 0;
  (void)handlerSet;
  const std::string folder = folderPrefix(target);
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    std::string path = folder + temporaryName(attempt);
    const std::wstring name = wide(path);
    std::lock_guard lock(stopMutex);
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      tempPath_ = std::move(path);
      stopTempPath = name;
      return;
    }
    error = ::GetLastError();
  }
  fail("cannot create a temporary file", error);
}

ReplacementFile::~ReplacementFile() {
  std::lock_guard lock(stopMutex);
  stopTempPath.clear();
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  if (!tempPath_.empty()) ::DeleteFileW(wide(tempPath_).c_str());
}

// Nothing is made ahead: WriteFile extends the file as it goes.
struct ReplacementFile::Room {};

void ReplacementFile::reserve(std::uint64_t, unsigned) {}

void ReplacementFile::write(const char* bytes, std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(handle_);
  while (size != 0) {
    const auto piece = static_cast<DWORD>(std::min(size, kChunkBytes));
    DWORD wrote = 0;
    if (!::WriteFile(file, bytes, piece, &wrote, nullptr)) {
      fail("cannot write the temporary file", ::GetLastError());
    }
    if (wrote == 0) fail("cannot write the temporary file", ERROR_DISK_FULL);
    bytes += wrote;
    size -= wrote;
  }
}

// The pieces are copied into buffers of this size on several threads, a few ahead of the
// WriteFile calls that write each whole.
constexpr std::size_t kWindowBytes = std::size_t{2} << 20;

void ReplacementFile::writeSorted(const SortedLayout& layout, unsigned threads) {
  writeLayout(layout, threads, kWindowBytes,
              [this](const char* bytes, std::size_t size) { write(bytes, size); });
}

// The temporary file is moved over the target in one step. Where the host refuses that
// (another program holds the target open without delete sharing; wine refuses whenever any
// program holds it open, as ranklist does with the previous read-back), the new bytes are
// written over the target in place and the temporary file removed: the target is then sorted,
// or the sort fails. It is never left unsorted with success.
void ReplacementFile::commit() {
  const auto file = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  if (!::CloseHandle(file)) fail("cannot write the temporary file", ::GetLastError());
  const std::wstring temp = wide(tempPath_);
  const std::wstring target = wide(target_);
  if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const HandleCloser to{::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (to.handle == INVALID_HANDLE_VALUE) fail("cannot replace the file", ::GetLastError());
    const HandleCloser from{::CreateFileW(temp.c_str(), GENERIC_READ, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (from.handle == INVALID_HANDLE_VALUE) {
      fail("cannot read the temporary file", ::GetLastError());
    }
    copyOver(from.handle, to.handle);
    // The temporary file is removed by the destructor, once `from` is closed.
    return;
  }
  std::lock_guard lock(stopMutex);
  stopTempPath.clear();
  tempPath_.clear();
}

}  // namespace ranklist::qsort
