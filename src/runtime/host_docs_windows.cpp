#include "runtime/host_docs.h"

namespace ranklist {

const HostDocs& hostDocs() {
  static constexpr HostDocs kDocs{"LICENSE.TXT", "README.TXT beside ranklist.exe"};
  return kDocs;
}

}  // namespace ranklist
