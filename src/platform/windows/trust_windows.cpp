// The trust rule on Windows (platform/windows/trust_windows.h). The security calls live in
// ADVAPI32, which the programs do not import (they need only KERNEL32 and msvcrt): it is
// loaded from the system folder alone on first use, never from the program's or the board's.

#include "platform/windows/trust_windows.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace ranklist::platform {

namespace {

using GetSecurityInfoCall = DWORD(WINAPI*)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*,
                                           PSID*, PACL*, PACL*, PSECURITY_DESCRIPTOR*);
using OpenProcessTokenCall = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using GetTokenInformationCall = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD,
                                              PDWORD);

struct SecurityCalls {
  GetSecurityInfoCall getSecurityInfo = nullptr;
  OpenProcessTokenCall openProcessToken = nullptr;
  GetTokenInformationCall getTokenInformation = nullptr;
};

template <typename Call>
Call procedure(HMODULE module, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const SecurityCalls& securityCalls() {
  static const SecurityCalls calls = [] {
    SecurityCalls found;
    const HMODULE module =
        ::LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return found;
    found.getSecurityInfo = procedure<GetSecurityInfoCall>(module, "GetSecurityInfo");
    found.openProcessToken = procedure<OpenProcessTokenCall>(module, "OpenProcessToken");
    found.getTokenInformation =
        procedure<GetTokenInformationCall>(module, "GetTokenInformation");
    return found;
  }();
  return calls;
}

// A SID's bytes: revision, count of sub-authorities, six bytes of authority, then the
// sub-authorities of four bytes each.
using Sid = std::vector<unsigned char>;

Sid sidBytes(const void* sid) {
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return Sid(bytes, bytes + 8 + 4 * std::size_t{bytes[1]});
}

Sid wellKnown(unsigned char authority, std::initializer_list<std::uint32_t> parts) {
  Sid sid = {1, static_cast<unsigned char>(parts.size()), 0, 0, 0, 0, 0, authority};
  for (const std::uint32_t part : parts) {
    for (int shift = 0; shift < 32; shift += 8) sid.push_back(static_cast<unsigned char>(part >> shift));
  }
  return sid;
}

// The accounts whose write access to a folder leaves it the owner's: the system, the
// administrators, the installer's service, and "creator owner" (a placeholder for the owner
// of what is made in it).
const std::vector<Sid>& systemAccounts() {
  static const std::vector<Sid> accounts = {
      wellKnown(5, {18}),        // SYSTEM
      wellKnown(5, {32, 544}),   // Administrators
      wellKnown(3, {0}),         // CREATOR OWNER
      wellKnown(5, {80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u}),
  };
  return accounts;
}

// The runner: the token's user, and the owner the token gives new files (the
// Administrators group for an elevated administrator).
const std::vector<Sid>& runner() {
  static const std::vector<Sid> sids = [] {
    std::vector<Sid> found;
    const SecurityCalls& calls = securityCalls();
    HANDLE token = nullptr;
    if (calls.openProcessToken == nullptr || calls.getTokenInformation == nullptr ||
        !calls.openProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return found;
    }
    for (const TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
      std::vector<std::uint64_t> buffer(128);
      DWORD size = 0;
      if (!calls.getTokenInformation(token, what, buffer.data(),
                                     static_cast<DWORD>(buffer.size() * 8), &size)) {
        continue;
      }
      const void* sid = what == TokenUser
                            ? reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid
                            : reinterpret_cast<const TOKEN_OWNER*>(buffer.data())->Owner;
      found.push_back(sidBytes(sid));
    }
    ::CloseHandle(token);
    return found;
  }();
  return sids;
}

bool among(const Sid& sid, const std::vector<Sid>& sids) {
  return std::find(sids.begin(), sids.end(), sid) != sids.end();
}

// What lets an account put entries into a folder, take them out or change who may.
constexpr ACCESS_MASK kChangesEntries = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                        WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// An open entry's owner and, where asked, its access list; nothing where the volume keeps
// no owners.
struct Security {
  Sid owner;
  bool othersMayWrite = false;
};

std::optional<Security> securityOf(HANDLE entry, bool withAccess) {
  const SecurityCalls& calls = securityCalls();
  if (calls.getSecurityInfo == nullptr) return std::nullopt;
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const SECURITY_INFORMATION asked =
      OWNER_SECURITY_INFORMATION | (withAccess ? DACL_SECURITY_INFORMATION : 0);
  if (calls.getSecurityInfo(entry, SE_FILE_OBJECT, asked, &owner, nullptr,
                            withAccess ? &access : nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<Security> found;
  if (owner != nullptr) {
    found.emplace();
    found->owner = sidBytes(owner);
    // No access list at all lets everyone do everything.
    found->othersMayWrite = withAccess && access == nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(access);
    std::size_t at = sizeof(ACL);
    for (WORD ace = 0; access != nullptr && ace < access->AceCount; ++ace) {
      const auto* header = reinterpret_cast<const ACE_HEADER*>(bytes + at);
      if (header->AceType == ACCESS_ALLOWED_ACE_TYPE && (header->AceFlags & INHERIT_ONLY_ACE) == 0) {
        const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        const Sid grantee = sidBytes(&allowed->SidStart);
        if ((allowed->Mask & kChangesEntries) != 0 && grantee != found->owner &&
            !among(grantee, runner()) && !among(grantee, systemAccounts())) {
          found->othersMayWrite = true;
        }
      }
      at += header->AceSize;
    }
  }
  ::LocalFree(descriptor);
  return found;
}

// Opened to read its security only, a reparse point as itself; null when it cannot be.
HANDLE openEntry(const std::wstring& path) {
  const HANDLE entry = ::CreateFileW(
      path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return entry == INVALID_HANDLE_VALUE ? nullptr : entry;
}

}  // namespace

bool trustedOnWindows(const std::wstring& path, bool everyEntry) {
  std::wstring name = path;
  while (name.size() > 1 && (name.back() == L'/' || name.back() == L'\\')) name.pop_back();
  const std::size_t slash = name.find_last_of(L"/\\");
  // A drive ("C:") or a root names no entry of a folder.
  if (name.empty() || (name.size() == 2 && name[1] == L':') || slash == name.size() - 1) {
    return true;
  }
  std::wstring folder = slash == std::wstring::npos ? L"." : name.substr(0, slash + 1);
  if (folder.size() > 1 && folder != L"\\\\" && !(folder.size() == 3 && folder[1] == L':')) {
    folder.pop_back();  // "C:/BBS/" is the folder "C:/BBS"; "C:/" and "/" keep theirs
  }
  const HANDLE entry = openEntry(name);
  if (entry == nullptr) return true;  // nothing there (the open says what), or unreadable
  // The name's attributes: wine marks a link to a folder as a reparse point there, but not in
  // what it tells of the handle.
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  const bool link = (attributes != INVALID_FILE_ATTRIBUTES &&
                     (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) ||
                    (::GetFileInformationByHandle(entry, &info) &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
  if (!everyEntry && !link) {
    ::CloseHandle(entry);
    return true;
  }
  const std::optional<Security> own = securityOf(entry, false);
  ::CloseHandle(entry);
  if (!own || among(own->owner, runner())) return true;
  const HANDLE holder = openEntry(folder);
  if (holder == nullptr) return true;
  const std::optional<Security> folderSecurity = securityOf(holder, true);
  ::CloseHandle(holder);
  if (!folderSecurity || !folderSecurity->othersMayWrite) return true;
  return own->owner == folderSecurity->owner;
}

}  // namespace ranklist::platform
