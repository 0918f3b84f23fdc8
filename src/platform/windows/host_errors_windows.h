#pragma once
// Turns a Windows error (GetLastError) into a failure code, once, at the boundary.

#include <cstdint>

#include "runtime/failure.h"

namespace ranklist::platform {

// The code for `error`; `fallback` for errors that the operation has no more specific code
// for (a missing file or folder included: its meaning depends on the operation). Sharing and
// lock violations, which other programs holding a file cause, are "Permission denied".
FailureCode codeForWindowsError(std::uint32_t error, FailureCode fallback);

[[noreturn]] void throwWindowsError(std::uint32_t error, FailureCode fallback, Location location);

}  // namespace ranklist::platform
