#include "platform/windows/stop_cleanup_windows.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ranklist::platform {

namespace {

// Held by a write in place, and by the handler from its start to the end of the process.
SRWLOCK writeLock = SRWLOCK_INIT;
// Taken after writeLock where both are.
SRWLOCK notesLock = SRWLOCK_INIT;
// Under notesLock.
std::vector<std::wstring> besideFiles;
std::vector<std::pair<HANDLE, std::uint64_t>> grownFiles;
bool installed = false;

void cutBack(HANDLE file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
}

// Under notesLock.
void removeNoted() {
  // A file beside is open with delete sharing: it goes when its handle closes, at the end.
  for (const std::wstring& path : besideFiles) ::DeleteFileW(path.c_str());
  for (const auto& [file, length] : grownFiles) cutBack(file, length);
  besideFiles.clear();
  grownFiles.clear();
}

// Ends the process at once with the status Windows gives a program stopped by Ctrl-C. Not
// ExitProcess: that runs every library's detach code on this thread, and one that flushes an
// output buffer would wait for ever on a full pipe nobody reads (a scheduled task's output).
// Nothing is left to do in the process: each file is complete on the disk or removed.
[[noreturn]] void endAsStopped() {
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  for (;;) ::Sleep(INFINITE);  // termination is under way
}

// Runs on a thread of its own while the run's thread may be blocked anywhere, in a write to a
// full output pipe too: it touches only the files and the notes, never the output.
BOOL WINAPI stopHandler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  // Kept to the end: no write in place starts or goes on after the files are removed.
  ::AcquireSRWLockExclusive(&writeLock);
  ::AcquireSRWLockExclusive(&notesLock);
  removeNoted();
  endAsStopped();
}

}  // namespace

void rememberBeside(const std::wstring& path) {
  ::AcquireSRWLockExclusive(&notesLock);
  if (!installed) installed = ::SetConsoleCtrlHandler(stopHandler, TRUE) != 0;
  besideFiles.push_back(path);
  ::ReleaseSRWLockExclusive(&notesLock);
}

void forgetBeside(const std::wstring& path) {
  ::AcquireSRWLockExclusive(&notesLock);
  std::erase(besideFiles, path);
  ::ReleaseSRWLockExclusive(&notesLock);
}

void rememberGrown(HANDLE file, std::uint64_t oldLength) {
  ::AcquireSRWLockExclusive(&notesLock);
  if (!installed) installed = ::SetConsoleCtrlHandler(stopHandler, TRUE) != 0;
  grownFiles.emplace_back(file, oldLength);
  ::ReleaseSRWLockExclusive(&notesLock);
}

std::int64_t forgetGrown(HANDLE file) {
  ::AcquireSRWLockExclusive(&notesLock);
  std::int64_t old = -1;
  for (const auto& [grown, length] : grownFiles) {
    if (grown == file) old = static_cast<std::int64_t>(length);
  }
  std::erase_if(grownFiles, [&](const auto& grown) { return grown.first == file; });
  ::ReleaseSRWLockExclusive(&notesLock);
  return old;
}

InPlaceWrite::InPlaceWrite() { ::AcquireSRWLockExclusive(&writeLock); }
InPlaceWrite::~InPlaceWrite() { ::ReleaseSRWLockExclusive(&writeLock); }

void cleanUpForStop() {
  ::AcquireSRWLockExclusive(&writeLock);
  ::AcquireSRWLockExclusive(&notesLock);
  removeNoted();
  ::ReleaseSRWLockExclusive(&notesLock);
  ::ReleaseSRWLockExclusive(&writeLock);
}

}  // namespace ranklist::platform
