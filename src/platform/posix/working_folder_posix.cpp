/*
 * Changes the process's current directory; nullopt means success, and a failure returns the
 * system's error text.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/working_folder.h"

namespace ranklist::platform {

std::optional<std::string> enterFolder(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

}  // namespace ranklist::platform
