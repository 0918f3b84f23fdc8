#pragma once
// The process's current folder, which every relative path of the run starts from.

#include <optional>
#include <string>

namespace ranklist::platform {

// Makes the host folder `path` (a host path, as given on the command line) the process's
// current folder. Nothing when it did; otherwise the host's reason, in its own words
// ("No such file or directory").
std::optional<std::string> enterFolder(const std::string& path);

}  // namespace ranklist::platform
