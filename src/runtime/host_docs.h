#pragma once
// How the help texts name the documents that come with the programs on the host they are
// built for: manual pages and a LICENSE file where `make install` or the Debian package put
// them, README.TXT and LICENSE.TXT in the Windows zip. One definition a host
// (host_docs_posix.cpp, host_docs_windows.cpp), chosen in CMake.

#include <string_view>

namespace ranklist {

struct HostDocs {
  std::string_view licence;  // the licence text, as --version names it: "the LICENSE file"
  std::string_view manual;   // where --help sends the reader for more: "man ranklist"
  // The device names the host keeps from every file, as a failure's explanation names
  // them; empty on a host that has none.
  std::string_view reservedNames;
};

const HostDocs& hostDocs();

}  // namespace ranklist
