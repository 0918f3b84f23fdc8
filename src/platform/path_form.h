#pragma once
// The name form that every file name is brought into before a file is opened.
//
// A path is an optional drive letter and colon, an optional leading "\" or
// "/" (the root), and components separated by "\" or "/". Each component is
// a name of at most eight characters and an optional extension of at most
// three: letters a-z become upper case, a name without a dot that reaches a
// ninth character gets a dot before it, and an extension keeps only its
// first three characters. "." and ".." are resolved. Paths that break the
// form stop the run with "Bad file name" (empty ones with "Bad file name or
// number"). Only this form decides which file is meant; platform/host_path.h
// finds it on the host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"

namespace ranklist::platform {

// The longest full form ("C:\" and the components) a path may have.
inline constexpr std::size_t kMaxPathForm = 129;

struct PathForm {
  char drive = 0;                      // the drive letter written (A-Z), or 0 for none
  bool absolute = false;               // starts at the root directory
  int parentSteps = 0;                 // ".." steps above the current directory
  std::vector<std::string> written;    // the remaining components as written
  std::vector<std::string> canonical;  // the same components in the name form

  // The full form as the system would show it: "C:\" and the components
  // joined by "\" (relative paths are shown as if the current directory
  // were the root, since the host's own folder is not part of the form).
  std::string fullText() const;
};

// The name form of one component ("users.dat" -> "USERS.DAT",
// "bulletinsC" -> "BULLETIN.SC"), or nothing when the component breaks the
// form. "." and ".." are not names and give nothing.
std::optional<std::string> canonicalName(std::string_view component);

// Brings `path` into the name form, or throws RunFailure ("Bad file name or
// number" for an empty path, "Bad file name" for any other breach).
PathForm toPathForm(std::string_view path, Location location);

}  // namespace ranklist::platform
