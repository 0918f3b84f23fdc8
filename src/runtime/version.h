#pragma once
// The release every program of ranklist belongs to, and the notice their --version shows.
// Header-only, so that QSORT and mkusers take it without linking the program's library.

#include <string>
#include <string_view>

namespace ranklist {

// The name and version of the release. The banner spells it within a text of fixed length
// and checks that it does.
inline constexpr std::string_view kReleaseName = "ranklist 1.0";

// What follows the name line in every program's --version, each line ended by LF.
inline constexpr std::string_view kLicenceNotice =
    "Copyright (c) 2026 the ranklist authors\n"
    "Released under the MIT License (the LICENSE file); it comes with no warranty.\n";

// The whole --version text of a program: `nameLine` (ended by LF), then the notice.
inline std::string versionText(std::string_view nameLine) {
  return std::string(nameLine) + "\n" + std::string(kLicenceNotice);
}

}  // namespace ranklist
