#pragma once

// The whole program behind each host's entry point (posix/main_posix.cpp,
// windows/main_windows.cpp), which hands it the arguments as bytes.

#include <span>
#include <string_view>

namespace ranklist::qsort {

// Runs `QSORT FILE KEY...` on the arguments after the program name; returns the exit status
// (exit_status.h). Failures are reported as one line on stderr.
int runSorter(std::span<const std::string_view> args);

}  // namespace ranklist::qsort
