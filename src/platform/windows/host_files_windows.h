#pragma once
// The Windows file calls (platform/host_files.h) with the folder lock's bound given, for the
// tests that cannot wait the real one.

#include <chrono>
#include <memory>

#include "platform/host_files.h"

namespace ranklist::platform {

// How long a run waits for the folder lock that another process holds.
inline constexpr std::chrono::milliseconds kLockWait = std::chrono::minutes(15);

std::unique_ptr<HostFiles> makeWindowsFiles(std::chrono::milliseconds lockWait);

}  // namespace ranklist::platform
