// The file calls of a Windows host (platform/host_files.h). Every file is opened through the
// wide-character calls with read, write and delete sharing, so the board, QSORT and a node
// showing a bulletin are never locked out by us; another program's sharing or lock violation
// is "Permission denied". A record is one ReadFile at its offset; identity is the volume
// serial number and the file index. Paths are code page 437 with "/" or "\" between names.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_files.h"
#include "platform/leftover_name.h"
#include "platform/letter_case.h"
#include "platform/windows/host_errors_windows.h"
#include "platform/windows/reserved_names.h"
#include "platform/windows/stop_cleanup_windows.h"
#include "platform/windows/trust_windows.h"
#include "platform/windows/wide_text.h"

namespace ranklist::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile or WriteFile call is given.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

HANDLE handleOf(HostHandle file) { return reinterpret_cast<HANDLE>(file.value); }
HostHandle hostHandle(HANDLE handle) { return HostHandle{reinterpret_cast<std::intptr_t>(handle)}; }

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

DWORD attributesOf(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool isFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HANDLE openOrFail(const std::string& path, DWORD access, DWORD disposition, FailureCode missing,
                  FailureCode fallback, Location location) {
  const std::wstring name = wideFromCp437(path);
  refuseReservedName(name, location);
  // A folder opens on no terms here; the program treats it as refused.
  if (isFolder(attributesOf(name))) throw RunFailure(FailureCode::kPathFileAccessError, location);
  const HANDLE file = ::CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    // Only a file on a disk is read or written: a pipe (a FIFO under wine) or a character
    // device would make the run wait for whoever is at its other end.
    if (::GetFileType(file) == FILE_TYPE_DISK) return file;
    ::CloseHandle(file);
    throw RunFailure(FailureCode::kDeviceUnavailable, location);
  }
  const DWORD error = ::GetLastError();
  if (isMissing(error)) throw RunFailure(missing, location);
  throwWindowsError(error, fallback, location);
}

// The folder lock's byte sits at this high half of an offset (2^62), past any real file.
constexpr DWORD kLockOffsetHigh = DWORD{1} << 30;

// Whether the existing entry `name` may be replaced by another file under its name without
// anyone but us noticing: a plain file with one name, not read-only, that we may write and
// move away now. One that a node holds open without delete sharing cannot be moved away: it
// is written in place, with the in-place members of its group (its room first, before any
// file beside is put in place), not found out only at its move, after the others'.
bool replaceable(const std::wstring& name, DWORD attributes) {
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
  if ((attributes & kNotPlain) != 0) return false;
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool oneName = ::GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1;
  ::CloseHandle(file);
  return oneName;
}

std::uint64_t sizeOf(HANDLE file) {
  LARGE_INTEGER size;
  return ::GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

bool setLength(HANDLE file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0;
}

// Copies the bytes [begin, end) of `source` to the same offsets of `target`; ERROR_SUCCESS, or
// the error that stopped it (a write that takes less is a full disk).
DWORD copyRange(HANDLE source, HANDLE target, std::uint64_t begin, std::uint64_t end) {
  std::vector<char> buffer(std::size_t{1} << 16);
  for (std::uint64_t at = begin; at < end;) {
    OVERLAPPED from = {};
    from.Offset = static_cast<DWORD>(at);
    from.OffsetHigh = static_cast<DWORD>(at >> 32);
    OVERLAPPED to = from;
    const auto piece = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), end - at));
    DWORD got = 0;
    if (!::ReadFile(source, buffer.data(), piece, &got, &from)) return ::GetLastError();
    if (got == 0) return ERROR_HANDLE_EOF;  // the file beside is shorter than it was
    DWORD put = 0;
    if (!::WriteFile(target, buffer.data(), got, &put, &to)) return ::GetLastError();
    if (put != got) return ERROR_DISK_FULL;
    at += got;
  }
  return ERROR_SUCCESS;
}

// Writing the bytes of a file `source` over a file `target` of `oldLength` bytes, which keeps
// its name, links and handles, goes in two halves; each gives ERROR_SUCCESS or the error that
// stopped it. The room comes first: the part of the new text past the old end is written
// there and flushed, so that a full disk is met while the old text is still whole (the file
// is then cut back to its old length, as it was).
DWORD growOver(HANDLE source, HANDLE target, std::uint64_t oldLength) {
  const std::uint64_t newLength = sizeOf(source);
  if (newLength <= oldLength) return ERROR_SUCCESS;
  DWORD error = copyRange(source, target, oldLength, newLength);
  if (error == ERROR_SUCCESS && !::FlushFileBuffers(target)) error = ::GetLastError();
  if (error != ERROR_SUCCESS) setLength(target, oldLength);
  return error;
}

// Then the rest over the old text, which needs no more room, and the length.
DWORD finishOver(HANDLE source, HANDLE target, std::uint64_t oldLength) {
  const std::uint64_t newLength = sizeOf(source);
  DWORD error = copyRange(source, target, 0, std::min(oldLength, newLength));
  if (error == ERROR_SUCCESS && !setLength(target, newLength)) error = ::GetLastError();
  return error;
}

HANDLE openSource(const std::wstring& from) {
  return ::CreateFileW(from.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

HANDLE openTarget(const std::wstring& to) {
  return ::CreateFileW(to.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Both halves at once, for a move refused only when it is tried.
DWORD writeOver(const std::wstring& from, const std::wstring& to) {
  const HANDLE source = openSource(from);
  if (source == INVALID_HANDLE_VALUE) return ::GetLastError();
  const HANDLE target = openTarget(to);
  if (target == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(source);
    return error;
  }
  const std::uint64_t oldLength = sizeOf(target);
  DWORD error = growOver(source, target, oldLength);
  if (error == ERROR_SUCCESS) error = finishOver(source, target, oldLength);
  if (!::CloseHandle(target) && error == ERROR_SUCCESS) error = ::GetLastError();
  ::CloseHandle(source);
  return error;
}

// The rename with POSIX semantics (Windows 10 1709 on, on NTFS): it replaces a file that
// others hold open with delete sharing, which a plain move refuses. Named here, as the
// headers give them only for a newer target than ours.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;
// The volume flag of a file system that has it (FILE_SUPPORTS_POSIX_UNLINK_RENAME).
constexpr DWORD kVolumePosixRename = 0x400;

// Whether the volume of the open file `file` renames with POSIX semantics.
bool posixRenames(HANDLE file) {
  DWORD flags = 0;
  return ::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                         0) &&
         (flags & kVolumePosixRename) != 0;
}

// `from` renamed over `to` with POSIX semantics; false where the host refuses it or has it
// not (wine 8 answers ERROR_INVALID_PARAMETER), `from` then unchanged.
bool posixRename(const std::wstring& from, const std::wstring& to) {
  const HANDLE file = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = ::GetFullPathNameW(to.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                    nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = ::GetFullPathNameW(to.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  bool renamed = false;
  if (length != 0 && length < full.size()) {
    const std::size_t bytes = length * sizeof(wchar_t);
    std::vector<std::uint64_t> buffer((sizeof(FILE_RENAME_INFO) + bytes) / 8 + 1, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::copy_n(full.data(), length, info->FileName);
    renamed = ::SetFileInformationByHandle(file, kFileRenameInfoEx, info,
                                           static_cast<DWORD>(buffer.size() * 8)) != 0;
  }
  ::CloseHandle(file);
  return renamed;
}

// Whether a process with the id `id` runs. One that has ended but whose handle someone still
// holds is signalled; an id no process has is refused as a wrong parameter. Any other refusal
// (another user's process) is a process that runs, whose files stay.
bool processRuns(DWORD id) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return runs;
}

class WindowsFiles : public HostFiles {
 public:

  HostHandle openForReading(const std::string& path, Location location) override {
    return hostHandle(openOrFail(path, GENERIC_READ, OPEN_EXISTING, FailureCode::kFileNotFound,
                                 FailureCode::kFileNotFound, location));
  }

  HostHandle openForRecords(const std::string& path, Location location) override {
    // Missing: created empty, and read like any other.
    return hostHandle(openOrFail(path, GENERIC_READ, OPEN_ALWAYS, FailureCode::kPathNotFound,
                                 FailureCode::kPathFileAccessError, location));
  }

  // Both ways of replacing empty the file in place: Windows has no cheaper fresh file.
  HostHandle openForWriting(const std::string& path, Replace, Location location) override {
    return hostHandle(openOrFail(path, GENERIC_WRITE, CREATE_ALWAYS, FailureCode::kPathNotFound,
                                 FailureCode::kTooManyFiles, location));
  }

  std::size_t read(HostHandle file, char* buffer, std::size_t size, Location location) override {
    DWORD got = 0;
    const auto piece = static_cast<DWORD>(std::min(size, kMaxPiece));
    if (!::ReadFile(handleOf(file), buffer, piece, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
      throwWindowsError(error, FailureCode::kPathFileAccessError, location);
    }
    return got;
  }

  std::size_t readAt(HostHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                     Location location) override {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto piece = static_cast<DWORD>(std::min(size, kMaxPiece));
    if (!::ReadFile(handleOf(file), buffer, piece, &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) return 0;
      throwWindowsError(error, FailureCode::kPathFileAccessError, location);
    }
    return got;
  }

  std::uint64_t length(HostHandle file, Location location) override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handleOf(file), &size)) {
      throwWindowsError(::GetLastError(), FailureCode::kPathFileAccessError, location);
    }
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  void write(HostHandle file, std::string_view bytes, Location location) override {
    while (!bytes.empty()) {
      DWORD put = 0;
      const auto piece = static_cast<DWORD>(std::min(bytes.size(), kMaxPiece));
      if (!::WriteFile(handleOf(file), bytes.data(), piece, &put, nullptr)) {
        throwWindowsError(::GetLastError(), FailureCode::kPathFileAccessError, location);
      }
      // A write that takes nothing is a full disk.
      if (put == 0) throw RunFailure(FailureCode::kDiskFull, location);
      bytes.remove_prefix(put);
    }
  }

  // The new file is made beside the old one under a hidden name that no path of the program
  // can name (the path form refuses a leading dot), where the old one is missing or a plain
  // file (no folder, link or second name, not read-only) that we may write.
  HostHandle openReplacement(const std::string& path, std::string& beside,
                             Location location) override {
    beside.clear();
    const std::wstring name = wideFromCp437(path);
    refuseReservedName(name, location);
    const DWORD attributes = attributesOf(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || replaceable(name, attributes)) {
      const std::size_t slash = path.find_last_of("/\\");
      const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
      const std::string stem = path.substr(0, start) + "." + path.substr(start) + "." +
                               std::to_string(::GetCurrentProcessId()) + ".";
      for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + std::to_string(attempt);
        const HANDLE file =
            ::CreateFileW(wideFromCp437(candidate).c_str(), GENERIC_WRITE | DELETE, kShareAll,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
          beside = candidate;
          rememberBeside(wideFromCp437(candidate));
          return hostHandle(file);
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
      }
    }
    // In place: opened as a plain open for writing would be (which also reports why nothing
    // could be made beside it), created when missing, but with none of its bytes changed yet.
    return hostHandle(openOrFail(path, GENERIC_WRITE, OPEN_ALWAYS, FailureCode::kPathNotFound,
                                 FailureCode::kTooManyFiles, location));
  }

  // Where nobody holds the old file, any move serves; where a node holds it (found by an open
  // that shares nothing, which fails then), only a rename with POSIX semantics replaces it,
  // and only where every holder shares delete. Otherwise it is written in place, its room
  // made now, while nothing of the group is in place yet.
  void settlePlace(const std::string& beside, const std::string& path,
                   Location location) override {
    const std::wstring from = wideFromCp437(beside);
    const std::wstring to = wideFromCp437(path);
    const HANDLE alone = ::CreateFileW(to.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (alone != INVALID_HANDLE_VALUE) {
      ::CloseHandle(alone);
      return;
    }
    if (::GetLastError() != ERROR_SHARING_VIOLATION) return;  // the move finds out the rest
    const HANDLE shared = ::CreateFileW(to.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (shared != INVALID_HANDLE_VALUE) {
      const bool posix = posixRenames(shared);
      ::CloseHandle(shared);
      if (posix) return;
    }
    const InPlaceWrite writing;
    const HANDLE source = openSource(from);
    const HANDLE target = source == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : openTarget(to);
    if (target == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (source != INVALID_HANDLE_VALUE) ::CloseHandle(source);
      throwWindowsError(error, FailureCode::kPathFileAccessError, location);
    }
    const std::uint64_t oldLength = sizeOf(target);
    if (const DWORD error = growOver(source, target, oldLength); error != ERROR_SUCCESS) {
      ::CloseHandle(target);
      ::CloseHandle(source);
      throwWindowsError(error, FailureCode::kDiskFull, location);
    }
    rememberGrown(target, oldLength);
    inPlace_.push_back({from, source, target, oldLength});
  }

  // A move over the old name (the old file's hidden, system and archive marks kept), which a
  // reader sees whole or not at all: with POSIX semantics where the host has them, else a
  // plain move. A file settled to go in place has the rest of its new text written over its
  // old one now. Where the move is refused only when it is tried (a node opened the old file
  // since it was settled), the new bytes are written over the old file in place then, its
  // room first, and the file beside removed. ReplaceFileW is not used: where it fails it may
  // leave a file of its own behind (wine leaves an empty rf*.tmp at the drive's root), and
  // it refuses a file held open as a move does.
  void putInPlace(const std::string& beside, const std::string& path, Location location) override {
    const std::wstring from = wideFromCp437(beside);
    const std::wstring to = wideFromCp437(path);
    DWORD error = ERROR_SUCCESS;
    if (const auto settled = takeInPlace(from)) {
      {
        const InPlaceWrite writing;
        forgetGrown(settled->target);
        error = finishOver(settled->source, settled->target, settled->oldLength);
        if (!::CloseHandle(settled->target) && error == ERROR_SUCCESS) error = ::GetLastError();
      }
      ::CloseHandle(settled->source);
    } else {
      const DWORD old = attributesOf(to);
      constexpr DWORD kKept =
          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
      if (old != INVALID_FILE_ATTRIBUTES && (old & kKept) != 0) {
        ::SetFileAttributesW(from.c_str(), old & kKept);
      }
      if (posixRename(from, to) || ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        forgetBeside(from);
        return;
      }
      const InPlaceWrite writing;
      error = writeOver(from, to);
    }
    ::DeleteFileW(from.c_str());
    forgetBeside(from);
    if (error != ERROR_SUCCESS)
      throwWindowsError(error, FailureCode::kPathFileAccessError, location);
  }

  void discard(const std::string& beside) override {
    const std::wstring name = wideFromCp437(beside);
    if (const auto settled = takeInPlace(name)) {
      {
        const InPlaceWrite writing;
        forgetGrown(settled->target);
        setLength(settled->target, settled->oldLength);
      }
      ::CloseHandle(settled->target);
      ::CloseHandle(settled->source);
    }
    ::DeleteFileW(name.c_str());
    forgetBeside(name);
  }

  // LockFileEx on a byte range far past the end of the file: readers and writers of its bytes
  // never meet it, and the lock goes with the handle or the process. The handle is not
  // inherited by the commands we start.
  LockState lockExclusive(const std::string& path, HostHandle& held,
                          std::chrono::milliseconds patience) override {
    // Asked again and again rather than waited for in one call, so the wait has an end.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    DWORD pause = 5;
    for (;;) {
      const HANDLE file = ::CreateFileW(wideFromCp437(path).c_str(), GENERIC_READ, kShareAll,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return LockState::kNone;
      OVERLAPPED range = {};
      range.Offset = 0;
      range.OffsetHigh = kLockOffsetHigh;
      if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &range)) {
        // An editor's save renames a new file over the old one: a lock of a file that no
        // longer has the name locks nothing that the next run takes, so it is taken anew.
        BY_HANDLE_FILE_INFORMATION info;
        const HostEntry named = entry(path);
        if (::GetFileInformationByHandle(file, &info) && named.exists &&
            named.volume == info.dwVolumeSerialNumber &&
            named.index ==
                ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow)) {
          held = hostHandle(file);
          return LockState::kHeld;
        }
        ::CloseHandle(file);
        continue;
      }
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      const auto now = std::chrono::steady_clock::now();
      if (error != ERROR_LOCK_VIOLATION) return LockState::kNone;
      if (now >= deadline) return LockState::kBusy;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      ::Sleep(static_cast<DWORD>(std::min<long long>(pause, left.count() + 1)));
      pause = std::min<DWORD>(pause * 2, 200);
    }
  }

  // The host does not say who holds a range lock.
  std::string lockHolder(const std::string&) override { return {}; }

  void close(HostHandle file, Location location) override {
    if (!::CloseHandle(handleOf(file))) {
      throwWindowsError(::GetLastError(), FailureCode::kPathFileAccessError, location);
    }
  }

  void release(HostHandle file) override {
    const std::int64_t old = forgetGrown(handleOf(file));
    if (old >= 0) setLength(handleOf(file), static_cast<std::uint64_t>(old));
    ::CloseHandle(handleOf(file));
  }

  std::optional<std::vector<std::string>> listFolder(const std::string& path,
                                                     Location location) override {
    std::wstring pattern = wideFromCp437(path);
    if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE listing = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (isMissing(error) || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME) {
        throw RunFailure(FailureCode::kPathNotFound, location);
      }
      return std::nullopt;
    }
    std::vector<std::string> names;
    std::string name;
    do {
      // A name with characters that code page 437 lacks cannot be written in a path of
      // ours: it is never a match, so it is left out.
      const std::wstring_view wide = found.cFileName;
      if (wide != L"." && wide != L".." && cp437FromWide(wide, name)) names.push_back(name);
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
    return names;
  }

  // A device's name is no file or folder here: it has no identity to compare, and the open
  // refuses it.
  HostEntry entry(const std::string& path) override {
    HostEntry found;
    const std::wstring name = wideFromCp437(path);
    if (namesDevice(name)) return found;
    const DWORD attributes = attributesOf(name);
    found.named = attributes != INVALID_FILE_ATTRIBUTES;
    if (!found.named) return found;
    // Opened for no access at all (any sharing allows that), through links, folders too.
    const HANDLE file = ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return found;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(file, &info)) {
      found.exists = true;
      found.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      found.volume = info.dwVolumeSerialNumber;
      found.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    ::CloseHandle(file);
    return found;
  }

  // A drive letter names that drive: its root, or its current folder for a relative path
  // ("D:USERS"). Without one, the current drive's root or the current folder.
  std::string startDirectory(char drive, bool absolute,
                             const std::string& currentDirectory) override {
    const bool onCurrentDrive =
        drive == 0 || (currentDirectory.size() >= 2 && currentDirectory[1] == ':' &&
                       upperLetter(currentDirectory[0]) == drive);
    if (absolute) return drive == 0 ? std::string("/") : std::string(1, drive) + ":/";
    return onCurrentDrive ? currentDirectory : absoluteDirectory(std::string(1, drive) + ":");
  }

  // "C:\\WWW\\TOP.HTM", "\\\\server\\share\\x", "\\x" and "C:x" name their own start; anything
  // else is below the current directory. Written with "/" between names, as the lookup does.
  std::string hostFilePath(const std::string& path, const std::string& currentDirectory) override {
    const bool ownStart =
        path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
    std::string full = ownStart || currentDirectory.empty() ? path : currentDirectory + "/" + path;
    std::replace(full.begin(), full.end(), '\\', '/');
    return full;
  }

  // The full path with "/" between names (the lookup joins and climbs by "/"), in code page
  // 437; where the long form has characters that code page 437 lacks, its short form.
  std::string absoluteDirectory(const std::string& directory) override {
    const std::wstring name = wideFromCp437(directory);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (length == 0) return directory;
      if (length < full.size()) {
        full.resize(length);
        break;
      }
      full.resize(length + 1);
    }
    std::string bytes;
    if (!cp437FromWide(full, bytes)) {
      std::wstring shortForm(full.size() + 1, L'\0');
      const DWORD length =
          ::GetShortPathNameW(full.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
      if (length == 0 || length >= shortForm.size()) return directory;
      shortForm.resize(length);
      if (!cp437FromWide(shortForm, bytes)) return directory;
    }
    std::replace(bytes.begin(), bytes.end(), '\\', '/');
    // "C:/" keeps its slash; "C:/BBS/" loses the last one, as a folder's path has none.
    if (bytes.size() > 3 && bytes.back() == '/') bytes.pop_back();
    return bytes;
  }

  // The room is zeros written past the old end (a length set alone may be a sparse hole that
  // promises nothing, as under wine), the old bytes untouched; a file so grown that is let go
  // of without its new text gets its old length back.
  void reserve(HostHandle file, std::uint64_t size, Location location) override {
    const InPlaceWrite writing;
    const HANDLE handle = handleOf(file);
    const std::uint64_t old = sizeOf(handle);
    if (size <= old) return;
    const std::vector<char> zeros(std::min<std::uint64_t>(size - old, std::size_t{1} << 16));
    for (std::uint64_t at = old; at < size;) {
      OVERLAPPED to = {};
      to.Offset = static_cast<DWORD>(at);
      to.OffsetHigh = static_cast<DWORD>(at >> 32);
      const auto piece = static_cast<DWORD>(std::min<std::uint64_t>(zeros.size(), size - at));
      DWORD put = 0;
      const bool wrote = ::WriteFile(handle, zeros.data(), piece, &put, &to) != 0;
      const DWORD error = wrote ? ERROR_DISK_FULL : ::GetLastError();
      if (!wrote || put == 0) {
        setLength(handle, old);
        throwWindowsError(error, FailureCode::kDiskFull, location);
      }
      at += put;
    }
    rememberGrown(handle, old);
  }

  // Over the old text from its start (the room already there), then the exact length.
  void overwrite(HostHandle file, std::string_view bytes, Location location) override {
    const InPlaceWrite writing;
    const HANDLE handle = handleOf(file);
    forgetGrown(handle);
    std::uint64_t at = 0;
    while (at < bytes.size()) {
      OVERLAPPED to = {};
      to.Offset = static_cast<DWORD>(at);
      to.OffsetHigh = static_cast<DWORD>(at >> 32);
      const auto piece = static_cast<DWORD>(std::min<std::uint64_t>(bytes.size() - at, kMaxPiece));
      DWORD put = 0;
      if (!::WriteFile(handle, bytes.data() + at, piece, &put, &to)) {
        throwWindowsError(::GetLastError(), FailureCode::kPathFileAccessError, location);
      }
      if (put == 0) throw RunFailure(FailureCode::kDiskFull, location);
      at += put;
    }
    if (!setLength(handle, bytes.size())) {
      throwWindowsError(::GetLastError(), FailureCode::kPathFileAccessError, location);
    }
  }

  void removeLeftovers(const std::string& folder, std::string_view prefix,
                       LeftoverTail tail) override {
    std::optional<std::vector<std::string>> names;
    try {
      names = listFolder(folder, Location{});
    } catch (const RunFailure&) {
      return;
    }
    if (!names) return;
    for (const std::string& name : *names) {
      const std::uint32_t owner = leftoverOwner(name, prefix, tail);
      // A file a node still holds without delete sharing simply stays.
      if (owner != 0 && !processRuns(owner)) {
        ::DeleteFileW(wideFromCp437(folder + "/" + name).c_str());
      }
    }
  }

  // From the security descriptors (platform/windows/trust_windows.h).
  bool trusted(const std::string& path) override {
    return trustedOnWindows(wideFromCp437(path), true);
  }

  std::string ownerOf(const std::string&) override { return {}; }

  // The owner of a refused file is not named on Windows: the diagnosis says only that it is
  // refused.
  std::optional<OtherOwner> otherOwner(const std::string& path, OwnerOf what) override {
    static_cast<void>(path);
    static_cast<void>(what);
    return std::nullopt;
  }

 private:
  // A file beside settled to be written over its old one in place, whose room is made.
  struct InPlace {
    std::wstring beside;
    HANDLE source;
    HANDLE target;
    std::uint64_t oldLength;
  };

  std::optional<InPlace> takeInPlace(const std::wstring& beside) {
    const auto found = std::find_if(inPlace_.begin(), inPlace_.end(),
                                    [&](const InPlace& each) { return each.beside == beside; });
    if (found == inPlace_.end()) return std::nullopt;
    InPlace settled = *found;
    inPlace_.erase(found);
    return settled;
  }

  std::vector<InPlace> inPlace_;
};

}  // namespace

std::unique_ptr<HostFiles> makeHostFiles() { return std::make_unique<WindowsFiles>(); }

}  // namespace ranklist::platform
