// The process calls of a Windows host (platform/host_process.h): CreateProcessW of the
// quoted processor with "/C" and the command text, the environment, and cmd.exe from the
// system folder as the default processor.

#include <windows.h>

#include <algorithm>

#include "platform/host_process.h"
#include "platform/windows/wide_text.h"

namespace ranklist::platform {

namespace {

std::wstring systemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"C:\\Windows\\System32";
  return std::wstring(folder, length);
}

// The environment block of the child: "NAME=value" entries, each ended by a zero, and one
// more zero at the end.
std::wstring environmentBlock(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const std::string& entry : entries) {
    block += wideFromUtf8(entry);
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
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
