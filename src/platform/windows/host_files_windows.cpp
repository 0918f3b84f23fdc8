// The file calls of a Windows host (platform/host_files.h). Every file is opened through the
// wide-character calls with read, write and delete sharing, so the board, QSORT and a node
// showing a bulletin are never locked out by us; another program's sharing or lock violation
// is "Permission denied". A record is one ReadFile at its offset; identity is the volume
// serial number and the file index. Paths are code page 437 with "/" or "\" between names.

#include <windows.h>

#include <algorithm>

#include "platform/host_files.h"
#include "platform/windows/host_errors.h"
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
  // A folder opens on no terms here; the program treats it as refused.
  if (isFolder(attributesOf(name))) throw RunFailure(FailureCode::kPathFileAccessError, location);
  const HANDLE file = ::CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return file;
  const DWORD error = ::GetLastError();
  if (isMissing(error)) throw RunFailure(missing, location);
  throwWindowsError(error, fallback, location);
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

  void close(HostHandle file, Location location) override {
    if (!::CloseHandle(handleOf(file))) {
      throwWindowsError(::GetLastError(), FailureCode::kPathFileAccessError, location);
    }
  }

  void release(HostHandle file) override { ::CloseHandle(handleOf(file)); }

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

  HostEntry entry(const std::string& path) override {
    HostEntry found;
    const std::wstring name = wideFromCp437(path);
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
};

}  // namespace

std::unique_ptr<HostFiles> makeHostFiles() { return std::make_unique<WindowsFiles>(); }

}  // namespace ranklist::platform
