#pragma once
// The names of files a run or the sorter leaves behind when it is ended without cleaning up:
// a prefix, the decimal id of the process that made them, "." and a tail.

#include <cstdint>
#include <string_view>

#include "platform/host_files.h"

namespace ranklist::platform {

// The process id in `name` when it is `prefix`, a decimal id, "." and a tail of the shape
// `tail`; 0 otherwise.
std::uint32_t leftoverOwner(std::string_view name, std::string_view prefix, LeftoverTail tail);

}  // namespace ranklist::platform
