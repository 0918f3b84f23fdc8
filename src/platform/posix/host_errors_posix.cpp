/*
 * Sorts errno values into the program's failure codes with one switch and throws the result as a
 * RunFailure at the caller's location.
 */
#include "platform/posix/host_errors_posix.h"

#include <cerrno>

namespace ranklist::platform {

namespace {

// A listed error wins over the fallback: EACCES gives kPathFileAccessError even when the caller
// passed kTooManyFiles.
FailureCode codeForErrno(int error, FailureCode fallback) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureCode::kDiskFull;
    case EMFILE:
    case ENFILE:
      return FailureCode::kTooManyFiles;
    case EIO:
      return FailureCode::kDeviceIoError;
    case ENOMEDIUM:
      return FailureCode::kDiskNotReady;
    case EMEDIUMTYPE:
      return FailureCode::kDiskMediaError;
    case ENXIO:
    case ENODEV:
      return FailureCode::kDeviceUnavailable;
    case ENAMETOOLONG:
      return FailureCode::kBadFileName;
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
      return FailureCode::kPermissionDenied;
    case ENOTDIR:
      return FailureCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
      return FailureCode::kPathFileAccessError;
    case ENOMEM:
      return FailureCode::kOutOfMemory;
    default:
      return fallback;
  }
}

}  // namespace

// The number is a parameter, not read from errno here, so a caller can save it before cleanup
// calls overwrite errno.
void throwErrno(int error, FailureCode fallback, Location location) {
  throw RunFailure(codeForErrno(error, fallback), location);
}

}  // namespace ranklist::platform
