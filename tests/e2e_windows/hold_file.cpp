// hold_file FILE SHARING [ID_FILE]: opens FILE for reading as another program on the board
// would (SHARING: any of r, w, d for read, write and delete sharing; "-" for none; with l it
// also takes the folder lock a run of ranklist takes on that file, and keeps it), writes its
// process id to ID_FILE when given, prints "held", waits for the end of its input, then prints
// what it reads through that same handle and exits. The end-to-end tests use it to hold the work file open while QSORT replaces it.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc != 3 && argc != 4) {
    std::fputs("usage: hold_file FILE SHARING [ID_FILE]\n", stderr);
    return 2;
  }
  DWORD share = 0;
  if (std::wcschr(argv[2], L'r')) share |= FILE_SHARE_READ;
  if (std::wcschr(argv[2], L'w')) share |= FILE_SHARE_WRITE;
  if (std::wcschr(argv[2], L'd')) share |= FILE_SHARE_DELETE;
  const HANDLE file =
      ::CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open: error %lu\n", ::GetLastError());
    return 1;
  }
  if (std::wcschr(argv[2], L'l')) {
    OVERLAPPED range = {};
    range.OffsetHigh = DWORD{1} << 30;  // ranklist's lock byte, at 2^62
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &range)) {
      std::fprintf(stderr, "hold_file: cannot lock: error %lu\n", ::GetLastError());
      return 1;
    }
  }
  if (argc == 4) {
    FILE* id = _wfopen(argv[3], L"w");
    if (id == nullptr) return 1;
    std::fprintf(id, "%lu\n", ::GetCurrentProcessId());
    std::fclose(id);
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) {
    std::fwrite(buffer, 1, got, stdout);
  }
  ::CloseHandle(file);
  return 0;
}
