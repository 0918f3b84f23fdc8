// The process calls of a Windows host (platform/host_process.h): CreateProcessW of the
// quoted processor with "/C" and the command text, the environment, and cmd.exe from the
// system folder as the default processor.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string_view>

#include "platform/host_process.h"
#include "platform/letter_case.h"
#include "platform/windows/wide_text.h"

namespace ranklist::platform {

namespace {

std::wstring systemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"C:\\Windows\\System32";
  return std::wstring(folder, length);
}

// Set in the child's environment, it keeps the command processor (and what it starts) from
// looking for a program in the current folder before PATH; only its presence counts.
constexpr std::string_view kNoCurrentFolder = "NoDefaultCurrentDirectoryInExePath";

// The value of the variable `name` in `entries` ("NAME=value", names without regard to
// letter case), or nothing.
std::optional<std::string_view> valueIn(const std::vector<std::string>& entries,
                                        std::string_view name) {
  for (const std::string& entry : entries) {
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        equalIgnoringCase(std::string_view(entry).substr(0, name.size()), name)) {
      return std::string_view(entry).substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// The environment block of the child: "NAME=value" entries, each ended by a zero, the
// variable that keeps the current folder out of the program search among them, and one
// more zero at the end.
std::wstring environmentBlock(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const std::string& entry : entries) {
    block += wideFromUtf8(entry);
    block += L'\0';
  }
  if (!valueIn(entries, kNoCurrentFolder)) {
    block += wideFromUtf8(std::string(kNoCurrentFolder) + "=1");
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Whether a PATH element names its folder from a root ("C:\TOOLS", "\\server\share"); any
// other element (".", "BIN", "C:BIN") is found from the current folder, the board's.
bool rooted(std::wstring_view folder) {
  if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) {
    return true;
  }
  return folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') &&
         (folder[1] == L'\\' || folder[1] == L'/');
}

// The elements of a list separated by ';', quotes taken off, empty ones left out.
std::vector<std::wstring> listElements(std::wstring_view list) {
  std::vector<std::wstring> elements;
  std::wstring element;
  for (std::size_t at = 0; at <= list.size(); ++at) {
    if (at == list.size() || list[at] == L';') {
      if (!element.empty()) elements.push_back(element);
      element.clear();
    } else if (list[at] != L'"') {
      element += list[at];
    }
  }
  return elements;
}

// The program `word` names, as the command processor would find it on `path` with the
// extensions of `extensions` (the word as it is where it has one), the current folder and
// every PATH element that starts from it left out; empty when there is none.
std::wstring searchProgram(std::wstring_view word, std::wstring_view path,
                           std::wstring_view extensions) {
  std::vector<std::wstring> endings;
  if (word.find(L'.') != std::wstring_view::npos) {
    endings.emplace_back();
  } else {
    endings = listElements(extensions);
  }
  for (std::wstring folder : listElements(path)) {
    if (!rooted(folder)) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    for (const std::wstring& ending : endings) {
      const std::wstring candidate = folder + std::wstring(word) + ending;
      const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return candidate;
      }
    }
  }
  return {};
}

// The job that every command of the run is started in, made on first use and set to end its
// processes when its last handle closes. The run holds that handle (never inherited) until it
// ends, however it ends: the host closes it then, and the processor and the sorter it started
// go with the run, so no sorter left running writes into the next run's work file. Null
// where the host makes no job or will not nest one (a run started inside a job that refuses
// it, as before Windows 8): the commands then run as before, without that guarantee.
HANDLE runJob() {
  static const HANDLE job = [] {
    const HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return HANDLE{nullptr};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
      ::CloseHandle(made);
      return HANDLE{nullptr};
    }
    return made;
  }();
  return job;
}

std::wstring windowsFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"C:\\Windows";
  return std::wstring(folder, length);
}

}  // namespace

ShellDefaults hostShellDefaults() {
  const std::string system = utf8FromWide(systemFolder());
  return ShellDefaults{system + "\\cmd.exe", "/C", system + ";" + utf8FromWide(windowsFolder()),
                       ';', true};
}

std::optional<std::string> hostVariable(const std::string& name) {
  const std::wstring wideName = wideFromUtf8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return utf8FromWide(value);
    }
    value.resize(length);
  }
}

// The first word (up to a blank) names the program; a word with a folder, a drive or a quote
// in it names its own and goes as written. The program found is quoted, and the whole text
// quoted once more, which cmd.exe takes off again (its rule for a text with more than two
// quotes), so a folder with blanks or brackets in its name serves. Where the program's path
// has no code page 437 form, its short form; where neither serves, the text as written.
CommandText hostCommandText(std::string_view command, const std::vector<std::string>& environment) {
  const std::size_t end = std::min(command.find_first_of(" \t"), command.size());
  const std::string_view word = command.substr(0, end);
  if (word.empty() || word.find_first_of("\\/:\"") != std::string_view::npos) {
    return CommandText{std::string(command), std::nullopt};
  }
  const std::wstring path = wideFromUtf8(valueIn(environment, "PATH").value_or(""));
  const std::wstring extensions =
      wideFromUtf8(valueIn(environment, "PATHEXT").value_or(".COM;.EXE;.BAT;.CMD"));
  const std::wstring program = searchProgram(wideFromCp437(word), path, extensions);
  if (program.empty()) return CommandText{std::string(command), std::string()};
  std::string bytes;
  if (!cp437FromWide(program, bytes)) {
    std::wstring shortForm(program.size() + 1, L'\0');
    const DWORD length = ::GetShortPathNameW(program.c_str(), shortForm.data(),
                                             static_cast<DWORD>(shortForm.size()));
    shortForm.resize(length < shortForm.size() ? length : 0);
    if (shortForm.empty() || !cp437FromWide(shortForm, bytes)) {
      return CommandText{std::string(command), utf8FromWide(program)};
    }
  }
  return CommandText{"\"\"" + bytes + "\"" + std::string(command.substr(end)) + "\"", bytes};
}

std::vector<std::string> hostEnvironment() {
  std::vector<std::string> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    // Entries such as "=C:=C:\BBS" hold the current folder of each drive; they pass on too.
    entries.push_back(utf8FromWide(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

// The processor (from COMSPEC or the defaults, UTF-8) is quoted; its option and the command
// text (code page 437) follow as they are, since cmd.exe takes the text after /C whole.
void spawnAndWait(const ProcessStart& start, Location location) {
  if (start.arguments.empty()) throw RunFailure(FailureCode::kIllegalFunctionCall, location);
  const std::wstring program = wideFromUtf8(start.arguments[0]);
  std::wstring line = L"\"" + program + L"\"";
  for (std::size_t i = 1; i < start.arguments.size(); ++i) {
    line += L' ';
    line += wideFromCp437(start.arguments[i]);
  }
  std::wstring environment = environmentBlock(start.environment);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Without a program name, CreateProcessW looks for the quoted first word on PATH (after
  // the program's and the system folders), as COMSPEC asks; with one, it runs exactly it.
  const wchar_t* name = start.searchPath ? nullptr : program.c_str();
  // Started suspended, so that it is in the run's job before it can start anything itself.
  const HANDLE job = runJob();
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (job != nullptr ? CREATE_SUSPENDED : 0);
  if (!::CreateProcessW(name, line.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                        nullptr, &startup, &process)) {
    const DWORD error = ::GetLastError();
    throw RunFailure(error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY
                         ? FailureCode::kOutOfMemory
                         : FailureCode::kIllegalFunctionCall,
                     location);
  }
  if (job != nullptr) {
    ::AssignProcessToJobObject(job, process.hProcess);
    ::ResumeThread(process.hThread);
  }
  ::CloseHandle(process.hThread);
  // The exit status is never asked for; only the end of the child matters.
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hProcess);
}

}  // namespace ranklist::platform
