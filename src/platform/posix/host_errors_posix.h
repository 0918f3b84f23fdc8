#pragma once
// Turns a host error number into a failure code, once, at the boundary.

#include "runtime/failure.h"

namespace ranklist::platform {

// Throws the code for `error` (an errno value); `fallback` for errors that the
// operation has no more specific code for (ENOENT included: its meaning
// depends on the operation).
[[noreturn]] void throwErrno(int error, FailureCode fallback, Location location);

}  // namespace ranklist::platform
