#pragma once

// The sorter's exit statuses, one definition for the program and its host files.

namespace ranklist::qsort {

inline constexpr int kExitSuccess = 0;
// The file could not be read, sorted or replaced; FILE is as it was.
inline constexpr int kExitFileError = 1;
// Bad arguments; nothing was touched.
inline constexpr int kExitUsage = 2;

}  // namespace ranklist::qsort
