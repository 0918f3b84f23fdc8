/*
 * Maps Windows error numbers, several to one, onto the program's failure codes and throws the
 * result. The switch holds meanings that do not depend on the operation; the caller supplies the
 * rest as the fallback. Neither function asks Windows for the error, so the caller must save it
 * before a cleanup call can overwrite it.
 */
#include "platform/windows/host_errors_windows.h"

#include <windows.h>

namespace ranklist::platform {

FailureCode codeForWindowsError(std::uint32_t error, FailureCode fallback) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return FailureCode::kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FailureCode::kTooManyFiles;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return FailureCode::kDeviceIoError;
    case ERROR_NOT_READY:
      return FailureCode::kDiskNotReady;
    case ERROR_WRONG_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
      return FailureCode::kDiskMediaError;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_INVALID_DRIVE:
      return FailureCode::kDeviceUnavailable;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return FailureCode::kBadFileName;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
      return FailureCode::kPermissionDenied;
    case ERROR_DIRECTORY:
      return FailureCode::kPathNotFound;
    // Kept apart from the sharing violations above; openOrFail gives a folder this same code.
    case ERROR_ACCESS_DENIED:
      return FailureCode::kPathFileAccessError;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FailureCode::kOutOfMemory;
    // ERROR_FILE_NOT_FOUND lands here too, so openOrFail tests for a missing file first and throws
    // its own code for it.
    default:
      return fallback;
  }
}

void throwWindowsError(std::uint32_t error, FailureCode fallback, Location location) {
  throw RunFailure(codeForWindowsError(error, fallback), location);
}

}  // namespace ranklist::platform
