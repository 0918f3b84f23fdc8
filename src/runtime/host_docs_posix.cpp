/*
 * Answers from one compile-time constant, so the returned reference stays valid throughout.
 */
#include "runtime/host_docs.h"

namespace ranklist {

const HostDocs& hostDocs() {
  static constexpr HostDocs kDocs{"the LICENSE file", "man ranklist", ""};
  return kDocs;
}

}  // namespace ranklist
