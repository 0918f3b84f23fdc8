#pragma once
// The release every program of ranklist belongs to, and the notice their --version shows.
// Header-only but for the host's name of the licence (host_docs.h, the small library
// ranklist_host_docs), so that QSORT and mkusers take it without the program's library.

#include <string>
#include <string_view>

#include "runtime/host_docs.h"

namespace ranklist {

// The name and version of the release. The banner spells it within a text of fixed length
// and checks that it does.
inline constexpr std::string_view kReleaseName = "ranklist 1.0";

// What follows the name line in every program's --version, each line ended by LF: the
// copyright, then the licence with the host's name of its text.
inline std::string licenceNotice() {
  return "Copyright (c) 2026 the ranklist authors\n"
         "Released under the MIT License (" +
         std::string(hostDocs().licence) + "); it comes with no warranty.\n";
}

// The whole --version text of a program: `nameLine` (ended by LF), then the notice.
inline std::string versionText(std::string_view nameLine) {
  return std::string(nameLine) + "\n" + licenceNotice();
}

}  // namespace ranklist
