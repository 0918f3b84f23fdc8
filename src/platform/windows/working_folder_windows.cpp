#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"
#include "platform/working_folder.h"

namespace ranklist::platform {

namespace {

// The system's own text for `error`, without its closing line end and full stop.
std::string reasonText(DWORD error) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer here,
  // which is why the pointer's address is passed under a cast and LocalFree must release it.
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) ::LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  // A code without a system text still gives a reason: 3 would become "error 3".
  if (reason.empty()) return "error " + std::to_string(error);
  return utf8FromWide(reason);
}

}  // namespace

// The command line's bytes are in the system's ANSI code page.
std::optional<std::string> enterFolder(const std::string& path) {
  std::wstring wide;
  const int size =
      ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (size > 0) {
    wide.resize(static_cast<std::size_t>(size));
    ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
  }
  if (!path.empty() && ::SetCurrentDirectoryW(wide.c_str())) return std::nullopt;
  return reasonText(path.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError());
}

// A Windows run keeps the identity it was started with.
std::optional<std::string> actAsFolderOwner() { return std::nullopt; }

std::string hostPathText(const std::string& path) {
  std::string text = path;
  for (char& byte : text) {
    if (byte == '/') byte = '\\';
  }
  return text;
}

}  // namespace ranklist::platform
